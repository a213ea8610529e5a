import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useMemo, useReducer, useRef, useState } from "react";
import { EntryCard } from "./EntryCard";
import {
  counted,
  dayHeading,
  dayKeyDate,
  entryR,
  meanR,
  monthTitle,
  stepMonth,
  stepWeek,
  tone,
  totalR,
  winRate,
} from "./journalFigures";
import { PageTable } from "./journalPaging";
import type { JournalOverview, ListedEntry, QueryResult, ViewSpec } from "./journalRecords";
import { SummaryBlock } from "./SummaryLine";
import { type ColumnSettings, shownFields } from "./table/tableColumns";

export interface ViewProps {
  readonly overview: JournalOverview;
  readonly result: QueryResult;
  readonly askPage: (page: number) => Promise<ListedEntry[]>;
  readonly onOpen: (id: string) => void;
  readonly onTrash: (entry: ListedEntry) => void;
}

function usePageTable(result: QueryResult, askPage: (page: number) => Promise<ListedEntry[]>) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  // A new result starts a fresh page table.
  return useMemo(
    () => new PageTable(result.entries, result.total, askPage, redraw),
    [result, askPage],
  );
}

/** Every matching entry, newest first, drawn a window at a time. */
export function Chronology({ overview, result, askPage, onOpen, onTrash }: ViewProps) {
  const table = usePageTable(result, askPage);
  const parent = useRef<HTMLDivElement>(null);
  const virtual = useVirtualizer({
    count: result.total,
    getScrollElement: () => parent.current,
    estimateSize: () => 104,
    overscan: 6,
  });
  const items = virtual.getVirtualItems();
  const first = items[0]?.index ?? 0;
  const last = (items[items.length - 1]?.index ?? 0) + 1;
  useEffect(() => table.need(first, last), [table, first, last]);
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new result returns the list to the top
  useEffect(() => {
    parent.current?.scrollTo?.({ top: 0 });
  }, [result]);
  const now = Date.now();
  const move = (event: React.KeyboardEvent, index: number) => {
    const keys: Record<string, number> = {
      ArrowDown: 1,
      ArrowUp: -1,
      PageDown: 8,
      PageUp: -8,
      Home: -Infinity,
      End: Infinity,
    };
    if (!(event.key in keys)) return;
    event.preventDefault();
    const target = Math.max(0, Math.min(result.total - 1, index + (keys[event.key] ?? 0)));
    virtual.scrollToIndex(target);
    requestAnimationFrame(() =>
      parent.current?.querySelector<HTMLElement>(`[data-index="${target}"]`)?.focus(),
    );
  };
  return (
    <div className="journal-list" ref={parent}>
      {table.error && (
        <p role="alert" className="journal-error">
          {table.error}
        </p>
      )}
      <ul
        aria-label="Entrées, de la plus récente à la plus ancienne"
        className="journal-list__rows"
        style={{ height: virtual.getTotalSize(), position: "relative" }}
      >
        {items.map((item) => {
          const entry = table.at(item.index);
          const before = item.index > 0 ? table.at(item.index - 1) : undefined;
          return (
            <li
              key={item.key}
              data-index={item.index}
              ref={virtual.measureElement}
              tabIndex={-1}
              onKeyDown={(e) => move(e, item.index)}
              className="journal-list__row"
              style={{
                position: "absolute",
                top: 0,
                left: 0,
                right: 0,
                transform: `translateY(${item.start}px)`,
              }}
            >
              {entry === undefined ? (
                <div className="journal-card journal-card--skeleton" aria-hidden="true" />
              ) : (
                <>
                  {(item.index === 0 || before?.dayKey !== entry.dayKey) && (
                    <h3 className="journal-day">{dayHeading(entry.dayKey, now)}</h3>
                  )}
                  <EntryCard
                    entry={entry}
                    template={overview.templates.find((t) => t.id === entry.templateId)}
                    withDate={false}
                    onOpen={onOpen}
                    onTrash={onTrash}
                  />
                </>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

const WEEKDAYS = ["lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."];

function longDay(key: string, withYear: boolean, withMonth = true): string {
  return new Intl.DateTimeFormat("fr-FR", {
    day: "numeric",
    ...(withMonth ? { month: "long" } : {}),
    ...(withYear ? { year: "numeric" } : {}),
  }).format(dayKeyDate(key));
}

export function weekTitle(days: { day: string }[]): string {
  if (days.length === 0) return "Semaine";
  const first = days[0]?.day ?? "";
  const last = days[days.length - 1]?.day ?? "";
  const sameMonth = first.slice(0, 7) === last.slice(0, 7);
  return `Semaine du ${longDay(first, false, !sameMonth)} au ${longDay(last, true)}`;
}

/** The month or week grid; selecting a day opens its panel. */
export function Calendar({
  view,
  result,
  onView,
  dayPanel,
}: {
  view: ViewSpec;
  result: QueryResult;
  onView: (view: ViewSpec) => void;
  dayPanel: (day: string, close: () => void) => React.ReactNode;
}) {
  const [selected, setSelected] = useState<string | null>(null);
  const calendar = view.calendar ?? { mode: "month" as const, anchorMs: Date.now() };
  const days = result.days;
  const month = calendar.mode === "month";
  const step = (by: number) =>
    onView({
      ...view,
      calendar: {
        ...calendar,
        anchorMs: month ? stepMonth(calendar.anchorMs, by) : stepWeek(calendar.anchorMs, by),
      },
    });
  const todayKey = (() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  })();
  const firstDay = days?.[0];
  const blanks = firstDay ? (dayKeyDate(firstDay.day).getDay() + 6) % 7 : 0;
  return (
    <section className="journal-calendar">
      <div className="journal-calendar__bar">
        <fieldset aria-label="Période du calendrier" className="journal-segment">
          {(["month", "week"] as const).map((mode) => (
            <button
              key={mode}
              type="button"
              aria-pressed={calendar.mode === mode}
              onClick={() => onView({ ...view, calendar: { ...calendar, mode } })}
            >
              {mode === "month" ? "Mois" : "Semaine"}
            </button>
          ))}
        </fieldset>
        <button
          type="button"
          aria-label={month ? "Mois précédent" : "Semaine précédente"}
          onClick={() => step(-1)}
        >
          ‹
        </button>
        <h2>{month ? monthTitle(calendar.anchorMs) : weekTitle(days ?? [])}</h2>
        <button
          type="button"
          aria-label={month ? "Mois suivant" : "Semaine suivante"}
          onClick={() => step(1)}
        >
          ›
        </button>
        <button
          type="button"
          onClick={() => onView({ ...view, calendar: { ...calendar, anchorMs: Date.now() } })}
        >
          Aujourd'hui
        </button>
      </div>
      {!days ? (
        <p>Chargement du calendrier…</p>
      ) : (
        <div className="journal-calendar__grid">
          {WEEKDAYS.map((d) => (
            <span key={d} className="journal-calendar__head">
              {d}
            </span>
          ))}
          {Array.from({ length: blanks }, (_, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: fixed blank cells
            <span key={`b${i}`} />
          ))}
          {days.map((d) => {
            const parts = [counted(d.entries, "entrée")];
            if (d.totalR !== null) parts.push(`R du jour ${entryR(d.totalR)}`);
            if (d.withoutR > 0)
              parts.push(`${counted(d.withoutR, "trade")} sans R, hors du R du jour`);
            const date = dayKeyDate(d.day);
            const day = date.getDate();
            const name = new Intl.DateTimeFormat("fr-FR", {
              weekday: "long",
              day: "numeric",
              month: "long",
            }).format(date);
            const t = d.totalR === null ? null : tone(d.totalR, 1);
            return (
              <button
                key={d.day}
                type="button"
                disabled={d.entries === 0}
                aria-pressed={selected === d.day}
                aria-label={`${name} : ${parts.join(", ")}`}
                className={`journal-calendar__day${d.day === todayKey ? " journal-calendar__day--today" : ""}`}
                onClick={() => setSelected(selected === d.day ? null : d.day)}
              >
                <span>{day}</span>
                {d.entries > 0 && <span>{counted(d.entries, "entrée")}</span>}
                {d.totalR !== null && (
                  <strong className={t ? `journal-tone--${t}` : undefined}>
                    {entryR(d.totalR)}
                  </strong>
                )}
                {d.withoutR > 0 && <span>{d.withoutR} sans R</span>}
              </button>
            );
          })}
        </div>
      )}
      {selected && dayPanel(selected, () => setSelected(null))}
    </section>
  );
}

/** One column per group of the category, as the service ordered them. */
export function CategoryColumns({
  name,
  result,
  onShow,
}: {
  name: string;
  result: QueryResult;
  onShow: (valueId: string | null) => void;
}) {
  if (!result.groups) return <p>Chargement des groupes…</p>;
  return (
    <section className="journal-groups" aria-label={`Par catégorie : ${name}`}>
      {result.groups.map((g) => {
        const s = g.summary;
        const mixed = s.withoutR > 0 && s.withR > 0;
        return (
          <article
            key={g.valueId ?? "none"}
            className={`journal-group journal-color--${g.color}${g.valueId === null ? " journal-group--none" : ""}`}
          >
            <h3>
              {g.label}
              {g.archived && " · archivée"}
            </h3>
            <dl>
              <dt>Trades</dt>
              <dd>{s.trades}</dd>
              <dt>{mixed ? `Gagnants (sur ${s.withR} avec R)` : "Gagnants"}</dt>
              <dd>{winRate(s.winRatePct)}</dd>
              <dt>R moyen (avant frais)</dt>
              <dd>{meanR(s.meanR)}</dd>
              <dt>R total (avant frais)</dt>
              <dd>{totalR(s.totalR)}</dd>
            </dl>
            {s.lowSample && s.trades > 0 && <p className="journal-note">⚠ échantillon faible</p>}
            {s.withoutR > 0 && (
              <p className="journal-note">{counted(s.withoutR, "trade")} sans R</p>
            )}
            <button type="button" disabled={s.entries === 0} onClick={() => onShow(g.valueId)}>
              {s.entries === 0 ? "Aucune entrée" : `Voir ${counted(s.entries, "entrée")}`}
            </button>
          </article>
        );
      })}
    </section>
  );
}

/** The entries of one template as rows of its fields. */
export function EntryTable({
  overview,
  view,
  result,
  askPage,
  sortKey,
  sortDir,
  onSort,
  onOpen,
  onTrash,
  columns,
}: ViewProps & {
  view: ViewSpec;
  columns: ColumnSettings;
  sortKey: string;
  sortDir: "asc" | "desc";
  onSort: (key: string) => void;
}) {
  const template = overview.templates.find((t) => t.id === view.templateId);
  const fields = shownFields(template?.latest?.fields ?? [], columns);
  const table = usePageTable(result, askPage);
  const parent = useRef<HTMLDivElement>(null);
  const virtual = useVirtualizer({
    count: result.total,
    getScrollElement: () => parent.current,
    estimateSize: () => 44,
    overscan: 14,
  });
  const items = virtual.getVirtualItems();
  const first = items[0]?.index ?? 0;
  const last = (items[items.length - 1]?.index ?? 0) + 1;
  useEffect(() => table.need(first, last), [table, first, last]);
  const header = (key: string, label: string) => {
    const active = sortKey === key;
    const nextDesc = !active || sortDir === "asc";
    return (
      <th key={key} scope="col">
        <button
          type="button"
          title={`Trier par ordre ${nextDesc ? "décroissant" : "croissant"}`}
          onClick={() => onSort(key)}
        >
          {label} {active ? (sortDir === "desc" ? "↓" : "↑") : "↕"}
        </button>
      </th>
    );
  };
  const numeric = new Set(["number", "price", "percent", "computed", "rating"]);
  return (
    <div className="journal-table" ref={parent}>
      {table.error && (
        <p role="alert" className="journal-error">
          {table.error}
        </p>
      )}
      <table>
        <caption>{`Entrées du modèle ${template?.name ?? ""}, ${counted(result.total, "ligne")}`}</caption>
        <thead>
          <tr>
            {header("event", "Date")}
            {fields.map((f) => header(`field:${f.id}`, f.label + (f.archived ? " archivé" : "")))}
            <th scope="col">Étiquettes</th>
            <th scope="col">Statut</th>
            <th scope="col">Source</th>
          </tr>
        </thead>
        <tbody>
          <tr style={{ height: items[0]?.start ?? 0 }} />
          {items.map((item) => {
            const e = table.at(item.index);
            if (!e)
              return (
                <tr key={item.key} className="journal-table__row">
                  <td colSpan={fields.length + 4}>…</td>
                </tr>
              );
            return (
              <tr key={item.key} className="journal-table__row">
                <td>
                  <button type="button" className="journal-link" onClick={() => onOpen(e.id)}>
                    {new Intl.DateTimeFormat("fr-FR", {
                      dateStyle: "short",
                      timeStyle: "short",
                    }).format(new Date(e.eventMs))}
                  </button>
                  <button
                    type="button"
                    aria-label={`Mettre « ${e.title} » à la corbeille`}
                    title="Mettre à la corbeille"
                    onClick={() => onTrash(e)}
                  >
                    ×
                  </button>
                </td>
                {fields.map((f) => {
                  const v = e.values[f.id];
                  const label = e.labels[f.id];
                  let shown = "";
                  if (f.type === "computed")
                    shown =
                      f.formula === "r" || f.formula === "r_net"
                        ? f.formula === "r"
                          ? e.computed.r === null
                            ? ""
                            : entryR(e.computed.r)
                          : e.computed.rNet === null
                            ? ""
                            : entryR(e.computed.rNet)
                        : "";
                  else if (label !== undefined)
                    shown = Array.isArray(label) ? label.join(", ") : label;
                  else if (typeof v === "number" && f.type === "datetime")
                    shown = new Intl.DateTimeFormat("fr-FR", {
                      dateStyle: "short",
                      timeStyle: "short",
                    }).format(new Date(v));
                  else if (typeof v === "number")
                    shown = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 8 })
                      .format(v)
                      .replace("-", "\u2212");
                  else if (typeof v === "boolean") shown = v ? "Oui" : "Non";
                  else if (typeof v === "string") shown = v;
                  return (
                    <td
                      key={f.id}
                      className={numeric.has(f.type) ? "journal-table__num" : undefined}
                    >
                      {shown}
                    </td>
                  );
                })}
                <td>{e.tags.map((t) => `#${t}`).join(" ")}</td>
                <td>{e.status === "draft" ? "Brouillon" : "Enregistrée"}</td>
                <td>{overview.sources.find((s) => s.id === e.source)?.label ?? e.source}</td>
              </tr>
            );
          })}
          <tr style={{ height: virtual.getTotalSize() - (items[items.length - 1]?.end ?? 0) }} />
        </tbody>
      </table>
    </div>
  );
}

export { SummaryBlock };
