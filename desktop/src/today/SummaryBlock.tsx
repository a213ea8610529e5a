import { useEffect, useRef, useState } from "react";
import { apiClient } from "../foundation/service";
import { SkeletonText } from "../kit/Skeleton";
import { TypingText } from "../kit/TypingText";
import { blockError, useBlockPoll } from "./blockPoll";
import { readSummaryCall, requestSummary } from "./dailyCalls";
import type { DailySummary, SummarySentence, SummaryState } from "./dailyRecords";
import { parisLongDay, parisTime } from "./parisTime";
import { SourceMark } from "./SourceMark";
import { modelName, nextHour, shouldAsk, slotLabels, spaced } from "./summaryText";

const busy = (s: SummaryState) => s.status === "writing" || s.status === "due";

export function SummaryBlock() {
  const poll = useBlockPoll<SummaryState>(
    "today:summary",
    (signal) => readSummaryCall(apiClient, signal),
    (s) => (busy(s) ? 10_000 : 300_000),
    10_000,
  );
  const asked = useRef<string | null>(null);
  const { offer } = poll;
  const state = poll.value;
  const now = Date.now();
  useEffect(() => {
    if (!state || !shouldAsk(state, asked.current)) return;
    asked.current = state.slot;
    requestSummary(apiClient)
      .then(offer)
      .catch((error) => {
        asked.current = null;
        console.error(`Le résumé n'a pas pu être demandé : ${blockError(error)}`);
      });
  }, [state, offer]);
  const labels = state ? slotLabels(state.slot, state.slotStartMs, now) : null;
  const shown = state?.summary ?? null;
  const shownOf = shown ? slotLabels(shown.slot, state?.slotStartMs ?? 0, now).of : "";
  const older = shown !== null && !state?.current;
  const also = older ? ` Voici celui ${shownOf}.` : "";
  return (
    <section className="today-block today-summary" aria-labelledby="today-summary-title">
      <h2 id="today-summary-title">Le point du jour{labels ? ` · ${labels.label}` : ""}</h2>
      {!state ? (
        poll.error ? (
          <p className="today-error">
            Résumé indisponible pour l'instant. {blockError(poll.error)}
          </p>
        ) : (
          <SkeletonText lines={4} />
        )
      ) : (
        <>
          {busy(state) ? (
            <p className="today-working" role="status">
              L'IA rédige le résumé {labels?.of}…
              {older ? ` En attendant, voici celui ${shownOf}.` : ""}
            </p>
          ) : null}
          {state.status === "no-key" ? (
            <p className="today-note">
              Le résumé ne peut pas être rédigé sans clé Claude : l'indicateur « IA », en haut à
              droite, dit où l'ajouter.{also}
            </p>
          ) : null}
          {state.status === "failed" ? (
            <p className="today-note" title={state.error ?? undefined}>
              Le résumé {labels?.of} n'a pas pu être rédigé ; le prochain arrive à{" "}
              {nextHour(state.nextSlotMs)}.{also}
            </p>
          ) : null}
          {state.status === "waiting" ? (
            <p className="today-note">
              {state.error
                ? `Le résumé ${labels?.of} attend un nouvel essai.`
                : `Le prochain résumé arrive à ${nextHour(state.nextSlotMs)}.`}
              {also}
            </p>
          ) : null}
          {shown ? <SummaryText summary={shown} dimmed={!state.current} /> : null}
          {shown ? (
            <p
              className="today-foot"
              title={`Écrit par ${modelName(shown.model)} le ${parisLongDay(shown.writtenMs)} à ${parisTime(shown.writtenMs)}, à partir des chiffres et titres collectés par le code.\nLe même résumé pour tous, rédigé trois fois par jour au plus : 7 h, 13 h, 19 h, heure de Paris. Le code le vérifie avant de le garder : seuls les chiffres des références citées, aucun conseil, aucune variation contredite.`}
            >
              Rédigé par l'IA · prochain à {nextHour(state.nextSlotMs)}
            </p>
          ) : null}
          {poll.error ? <p className="today-error">{blockError(poll.error)}</p> : null}
        </>
      )}
    </section>
  );
}

function SummaryText({ summary, dimmed }: { summary: DailySummary; dimmed: boolean }) {
  // The typing effect plays once per written summary.
  const [typed] = useState(() => new Set<string>());
  const key = `${summary.slot}:${summary.writtenMs}`;
  const first = !typed.has(key);
  useEffect(() => {
    typed.add(key);
  }, [typed, key]);
  const headlineMarked = (summary.headline?.sources.length ?? 0) > 0;
  const numberOf = (i: number) => (headlineMarked ? i + 2 : i + 1);
  const line = (s: SummarySentence, n: number) => (
    <>
      {first ? <TypingText text={spaced(s.text)} /> : spaced(s.text)}
      {s.sources.length > 0 ? (
        <SourceMark number={n} sources={s.sources} references={summary.references} />
      ) : null}
    </>
  );
  return (
    <div className={dimmed ? "today-summary-text today-dimmed" : "today-summary-text"}>
      {summary.headline ? <p className="today-headline">{line(summary.headline, 1)}</p> : null}
      <p>
        {summary.sentences.map((s, i) => (
          // Sentences never move within a written summary: their place is their identity.
          // biome-ignore lint/suspicious/noArrayIndexKey: see above
          <span key={i}>{line(s, numberOf(i))} </span>
        ))}
      </p>
    </div>
  );
}
