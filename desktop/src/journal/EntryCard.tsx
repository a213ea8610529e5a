import { duration, entryR, resultPct } from "./journalFigures";
import type { JournalTemplate, ListedEntry, TemplateField } from "./journalRecords";

const SOURCE_LABELS: Record<string, string> = {
  quick: "Saisie rapide",
  file_import: "Import de fichier",
  tavro_auto: "Automatique · Tavro",
  exchange_import: "Import exchange",
};
const MODE_LABELS: Record<string, string> = {
  simulation: "simulation",
  demo: "démo",
  real: "réel",
};

function shownValue(entry: ListedEntry, f: TemplateField): string | null {
  if (f.type === "computed") {
    const c = entry.computed;
    if (f.formula === "r") return c.r === null ? null : entryR(c.r);
    if (f.formula === "r_net") return c.rNet === null ? null : entryR(c.rNet);
    if (f.formula === "result_pct") return c.resultPct === null ? null : resultPct(c.resultPct);
    if (f.formula === "duration") return c.durationMs === null ? null : duration(c.durationMs);
    return "—";
  }
  const v = entry.values[f.id];
  if (v === undefined || f.type === "image" || f.type === "longtext") return null;
  const label = entry.labels[f.id];
  if (label !== undefined) return Array.isArray(label) ? label.join(", ") : label;
  if (typeof v === "boolean") return v ? "Oui" : "Non";
  if (typeof v === "number") {
    if (f.type === "datetime")
      return new Intl.DateTimeFormat("fr-FR", { dateStyle: "short", timeStyle: "short" }).format(
        new Date(v),
      );
    if (f.type === "rating") return `${v}\u00a0/\u00a05`;
    return new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 8 })
      .format(v)
      .replace("-", "\u2212");
  }
  if (typeof v === "string") return v;
  return null;
}

export function sourceMark(entry: ListedEntry): string | null {
  if (entry.source === "manual") return null;
  const label = SOURCE_LABELS[entry.source] ?? entry.source;
  return entry.links.exchange
    ? `${label} · ${MODE_LABELS[entry.links.exchange.accountMode]}`
    : label;
}

/** One entry in the chronology and the calendar's day panel. */
export function EntryCard({
  entry,
  template,
  withDate,
  onOpen,
  onTrash,
}: {
  entry: ListedEntry;
  template: JournalTemplate | undefined;
  withDate: boolean;
  onOpen: (id: string) => void;
  onTrash: (entry: ListedEntry) => void;
}) {
  const at = new Date(entry.eventMs);
  const time = new Intl.DateTimeFormat(
    "fr-FR",
    withDate
      ? { day: "2-digit", month: "2-digit", hour: "2-digit", minute: "2-digit" }
      : { hour: "2-digit", minute: "2-digit" },
  ).format(at);
  const fields = (template?.latest?.cardFields ?? [])
    .map((id) => template?.latest?.fields.find((f) => f.id === id))
    .filter((f): f is TemplateField => f !== undefined);
  const notes = fields.filter(
    (f) => f.type === "longtext" && typeof entry.values[f.id] === "string",
  );
  const facts = fields
    .map((f) => shownValue(entry, f))
    .filter((t): t is string => t !== null && t !== "");
  const mark = sourceMark(entry);
  return (
    <article className="journal-card" data-entry={entry.id}>
      <button type="button" className="journal-card__open" onClick={() => onOpen(entry.id)}>
        <span className="journal-card__time">{time}</span>
        <span className="journal-card__title">{entry.title}</span>
        {entry.status === "draft" && <span className="journal-pill">Brouillon</span>}
        {mark && <span className="journal-pill journal-pill--faint">{mark}</span>}
        {facts.length > 0 && <span className="journal-card__facts">{facts.join(" · ")}</span>}
        {notes.map((f) => (
          <q key={f.id} className="journal-card__note">
            {String(entry.values[f.id])}
          </q>
        ))}
        {entry.tags.length > 0 && (
          <span className="journal-card__tags">
            {entry.tags
              .slice(0, 3)
              .map((t) => `#${t}`)
              .join(" ")}
            {entry.tags.length > 3 && ` +${entry.tags.length - 3}`}
          </span>
        )}
      </button>
      <button
        type="button"
        className="journal-card__trash"
        aria-label={`Mettre « ${entry.title} » à la corbeille`}
        title="Mettre à la corbeille"
        onClick={() => onTrash(entry)}
      >
        ×
      </button>
    </article>
  );
}
