import { useEffect, useState } from "react";
import { apiClient } from "../foundation/service";
import { Dialog } from "../kit/Dialog";
import { SkeletonText } from "../kit/Skeleton";
import { countdown, frenchValue, limitedEvents, nextEvent, remainingEvents } from "./agendaState";
import { blockError, useBlockPoll } from "./blockPoll";
import { readAgendaCall } from "./dailyCalls";
import type { AgendaEvent, AgendaRecord } from "./dailyRecords";
import { parisShortDay, parisTime, sameParisDay, when } from "./parisTime";

const IMPORTANCE = { low: 1, medium: 2, high: 3 } as const;
const IMPORTANCE_TITLE = {
  low: "Importance faible",
  medium: "Importance moyenne",
  high: "Importance forte",
} as const;

function useNow(tickMs: number): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), tickMs);
    return () => clearInterval(timer);
  }, [tickMs]);
  return now;
}

function EventRow({ event, now }: { event: AgendaEvent; now: number }) {
  const lit = IMPORTANCE[event.importance];
  const past = event.timeMs <= now && event.actual !== null;
  const values: string[] = [];
  return (
    <li className="today-event">
      <span className="today-event-time">
        {sameParisDay(event.timeMs, now) ? "" : `${parisShortDay(event.timeMs)} `}
        {parisTime(event.timeMs)}
      </span>
      <span
        className="today-dots"
        title={IMPORTANCE_TITLE[event.importance]}
        role="img"
        aria-label={IMPORTANCE_TITLE[event.importance]}
      >
        {[1, 2, 3].map((i) => (
          <span key={i} className={i <= lit ? "today-dot-on" : "today-dot-off"} />
        ))}
      </span>
      <span className="today-country">{event.country}</span>
      <span
        className="today-event-name"
        title={
          event.name === event.title
            ? event.name
            : `${event.name} · Forex Factory : « ${event.title} »`
        }
      >
        {event.name}
      </span>
      <span className="today-values">
        {past ? (
          <>
            Publié :{" "}
            {event.actualUrl ? (
              <a
                href={event.actualUrl}
                target="_blank"
                rel="noreferrer noopener"
                title={
                  event.actualSource ? `Publié par ${event.actualSource}` : "Publié par l'agence"
                }
              >
                {frenchValue(event.actual ?? "")}
              </a>
            ) : (
              frenchValue(event.actual ?? "")
            )}
            {event.forecast ? ` contre ${frenchValue(event.forecast)} attendu` : ""}
            {event.previous ? ` · précédent ${frenchValue(event.previous)}` : ""}
          </>
        ) : (
          [
            event.forecast ? `attendu ${frenchValue(event.forecast)}` : null,
            event.previous ? `précédent ${frenchValue(event.previous)}` : null,
          ]
            .filter((v) => v !== null)
            .concat(values)
            .join(" · ")
        )}
      </span>
    </li>
  );
}

function AgendaList({
  record,
  now,
  limited,
}: {
  record: AgendaRecord;
  now: number;
  limited: boolean;
}) {
  const [showMinor, setShowMinor] = useState(false);
  const remaining = remainingEvents(record.events, now);
  const next = nextEvent(record.events, record.upcoming, now);
  if (remaining.length === 0) {
    const head =
      record.events.length === 0
        ? "Aucun événement aujourd'hui"
        : "Plus aucun événement à venir aujourd'hui";
    if (record.upcoming.length === 0)
      return <p className="today-muted">{head}, ni d'ici la fin de la semaine.</p>;
    return (
      <>
        <p className="today-muted">{head}. Les prochains importants :</p>
        <ul className="today-events">
          {(limited ? record.upcoming.slice(0, 5) : record.upcoming).map((e) => (
            <EventRow key={`${e.timeMs}:${e.title}`} event={e} now={now} />
          ))}
        </ul>
      </>
    );
  }
  const minor = remaining.filter((e) => e.importance === "low" && e !== next);
  const shown = limited
    ? limitedEvents(remaining, next, now)
    : remaining.filter((e) => showMinor || e.importance !== "low" || e === next);
  const nextElsewhere =
    next && !sameParisDay(next.timeMs, now) && !shown.includes(next) ? next : null;
  return (
    <>
      {next ? (
        <p className="today-next">
          Prochain : {next.name} {countdown(next.timeMs - now)}
        </p>
      ) : null}
      <ul className="today-events">
        {shown.map((e) => (
          <EventRow key={`${e.timeMs}:${e.title}`} event={e} now={now} />
        ))}
        {nextElsewhere ? <EventRow event={nextElsewhere} now={now} /> : null}
      </ul>
      {!limited && minor.length > 0 ? (
        <button type="button" className="today-link" onClick={() => setShowMinor((s) => !s)}>
          {showMinor
            ? "Masquer les événements mineurs"
            : `+ ${minor.length} événement${minor.length > 1 ? "s" : ""} mineur${minor.length > 1 ? "s" : ""}`}
        </button>
      ) : null}
    </>
  );
}

export function AgendaBlock({ limited }: { limited: boolean }) {
  const poll = useBlockPoll<AgendaRecord>(
    "today:agenda",
    (signal) => readAgendaCall(apiClient, signal),
    () => 300_000,
    300_000,
  );
  const now = useNow(30_000);
  const [all, setAll] = useState(false);
  const record = poll.value;
  const remaining = record ? remainingEvents(record.events, now).length : 0;
  return (
    <section className="today-block today-agenda" aria-labelledby="today-agenda-title">
      <h2 id="today-agenda-title">À suivre</h2>
      {!record ? (
        poll.error ? (
          <p className="today-error">
            Agenda indisponible pour l'instant. {blockError(poll.error)}
          </p>
        ) : (
          <SkeletonText lines={5} />
        )
      ) : record.fetchedMs === null ? (
        <p className="today-error">
          Le calendrier économique ne répond pas pour l'instant. {record.error ?? ""}
        </p>
      ) : (
        <>
          <AgendaList record={record} now={now} limited={limited} />
          {limited ? (
            <button type="button" className="today-button" onClick={() => setAll(true)}>
              {remaining > 0
                ? `Tout l'agenda · ${remaining} événement${remaining > 1 ? "s" : ""}`
                : "Tout l'agenda"}
            </button>
          ) : null}
          <p
            className="today-foot"
            title={`Heures, valeurs attendues et précédentes : ${record.source}, en usage interne. Valeurs publiées : BLS, pour les grands indicateurs américains ; un événement passé dont la valeur n'est pas reprise ici quitte la liste. Calendrier lu ${when(record.fetchedMs, now)}.${record.actualsError ? ` ${record.actualsError}` : ""}`}
          >
            <a href={record.sourceUrl} target="_blank" rel="noreferrer noopener">
              {record.source}
            </a>{" "}
            · heure de Paris
            {record.error || poll.error ? " · lecture en échec, calendrier précédent" : ""}
          </p>
        </>
      )}
      {all && record ? (
        <Dialog
          title="Tout l'agenda"
          eyebrow="Calendrier économique · heure de Paris"
          onClose={() => setAll(false)}
        >
          <AgendaList record={record} now={now} limited={false} />
        </Dialog>
      ) : null}
    </section>
  );
}
