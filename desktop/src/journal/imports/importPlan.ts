import { byteSize } from "../../kit/formats/byteSize";
import { counted } from "../journalFigures";
import type { JournalTemplate } from "../journalRecords";
import type {
  DocumentKind,
  ImportColumn,
  ImportFile,
  ImportLimits,
  ImportPlan,
} from "./importRecords";

// What the imports panel works out itself: the plan it starts from, the labels of columns and
// counts, the limits said before sending. Every figure of a row comes from the service's check.

const NBSP = "\u00a0";

/** The templates an import can fill: not archived, with a usable version. */
export function usableTemplates(templates: readonly JournalTemplate[]): JournalTemplate[] {
  return templates.filter((t) => !t.archived && t.latest !== null);
}

/**
 * The plan a file opens with: the service's kept plan (on the first opening), else the
 * suggestion's template, the file's, or the first usable one, with the suggested columns when
 * the suggestion is for that template.
 */
export function startingPlan(
  file: ImportFile,
  templates: readonly JournalTemplate[],
  deviceZone: string,
  firstOpening: boolean,
  keep?: Pick<ImportPlan, "dateOrder" | "decimal">,
): ImportPlan | null {
  if (firstOpening && file.plan) return file.plan;
  const usable = usableTemplates(templates);
  const templateId =
    (file.templateId && usable.some((t) => t.id === file.templateId) ? file.templateId : null) ??
    (file.suggested && usable.some((t) => t.id === file.suggested?.templateId)
      ? file.suggested.templateId
      : null) ??
    usable[0]?.id ??
    null;
  if (templateId === null) return null;
  const s = file.suggested && file.suggested.templateId === templateId ? file.suggested : null;
  const mapping: ImportPlan["mapping"] = {};
  for (const [fieldId, m] of Object.entries(s?.mapping ?? {}))
    mapping[fieldId] = { column: m.column, transform: null };
  return {
    templateId,
    sheet: file.sheet,
    headerRow: file.headerRow,
    mapping,
    eventColumn: s?.eventColumn ?? null,
    tagsColumn: s?.tagsColumn ?? null,
    dateOrder: keep?.dateOrder ?? "auto",
    decimal: keep?.decimal ?? "auto",
    timeZone: file.export?.timeZone ?? deviceZone,
    status: "draft",
  };
}

/** Whether the plan maps anything: a field or the tags. Nothing mapped asks no check. */
export function mapsSomething(plan: ImportPlan): boolean {
  return Object.keys(plan.mapping).length > 0 || plan.tagsColumn !== null;
}

/** "B · Entrée", a header "Colonne 3" alone, "Colonne 4" for an index the file lacks. */
export function columnLabel(columns: readonly ImportColumn[], index: number): string {
  const c = columns.find((col) => col.index === index);
  if (!c) return `Colonne ${index + 1}`;
  return c.header.startsWith("Colonne ") ? c.header : `${c.letter} · ${c.header}`;
}

/** The samples line of a chosen column: "ex. a ; b ; c" and the whole list for its title. */
export function samplesLine(
  columns: readonly ImportColumn[],
  index: number,
): { shown: string; title: string } | null {
  const c = columns.find((col) => col.index === index);
  if (!c || c.samples.length === 0) return null;
  return { shown: `ex. ${c.samples.slice(0, 3).join(" ; ")}`, title: c.samples.join(" ; ") };
}

/** "10 Mo et 50 000 lignes au plus ; un PDF de 20 pages au plus ; un fichier envoyé attend 48 heures d'être importé." */
export function limitsLine(limits: ImportLimits): string {
  let line = `${byteSize(limits.maxFileBytes)} et ${counted(limits.maxRows, "ligne")} au plus`;
  if (limits.documents)
    line += ` ; un PDF de ${counted(limits.documents.maxPages, "page")} au plus`;
  return `${line} ; un fichier envoyé attend ${limits.expiresAfterHours} heures d'être importé.`;
}

/** The refusal of a file above the limit, said before sending; null when it may go. */
export function refusedBeforeSending(
  file: { name: string; size: number },
  limits: ImportLimits | null,
): string | null {
  if (!limits || file.size <= limits.maxFileBytes) return null;
  return `${file.name} : ${byteSize(file.size)}, au-delà de ${byteSize(limits.maxFileBytes)} par fichier.`;
}

/** "un PDF de 3 pages", "un PDF", "une image", "un document Word", "un texte". */
export function documentWords(kind: DocumentKind, pages: number | null): string {
  if (kind === "pdf") return pages !== null ? `un PDF de ${counted(pages, "page")}` : "un PDF";
  if (kind === "image") return "une image";
  if (kind === "word") return "un document Word";
  return "un texte";
}

/** "< 0,001 $" below a thousandth, else three decimals. */
export function costText(costUsd: number): string {
  if (costUsd > 0 && costUsd < 0.001) return `< 0,001${NBSP}$`;
  return `${new Intl.NumberFormat("fr-FR", { minimumFractionDigits: 3, maximumFractionDigits: 3 }).format(costUsd)}${NBSP}$`;
}

/** The check's count line: "4 lignes · 2 prêtes · 2 sautées, avec un problème". */
export function checkCountLine(check: { rows: number; ready: number; skipped: number }): string {
  let line = `${counted(check.rows, "ligne")} · ${new Intl.NumberFormat("fr-FR").format(check.ready)}${check.ready > 1 ? " prêtes" : " prête"}`;
  if (check.skipped > 0)
    line += ` · ${check.skipped} ${check.skipped > 1 ? "sautées" : "sautée"}, avec un problème`;
  return line;
}

/** The blanked values' line of a document read by the agent. */
export function blankedLine(blanked: number): string {
  if (blanked === 0) return "Chaque valeur a été retrouvée dans le texte du document.";
  if (blanked === 1)
    return "1 valeur absente du texte du document est restée vide : complète-les à la main si besoin.";
  return `${blanked} valeurs absentes du texte du document sont restées vides : complète-les à la main si besoin.`;
}

/** Whether a problem's path belongs to a mapping row (its key or below it). */
export function belongsTo(path: string, key: string): boolean {
  return path === key || path.startsWith(`${key}.`);
}

/** The line said when every issue of a refused plan sits on its row. */
export function placedLine(n: number): string {
  return n === 1
    ? "1 problème dans la correspondance, indiqué à sa ligne."
    : `${n} problèmes dans la correspondance, indiqués à leurs lignes.`;
}

/** The done line: "2 entrées importées en brouillon depuis « t.csv » ; 2 lignes sautées, avec un problème. Import du 05/03/2026." */
export function doneLine(created: number, skipped: number, file: string, date: string): string {
  let line = `${created} ${created > 1 ? "entrées importées" : "entrée importée"} en brouillon depuis « ${file} »`;
  if (skipped > 0)
    line += ` ; ${skipped} ${skipped > 1 ? "lignes sautées" : "ligne sautée"}, avec un problème`;
  return `${line}. Import du ${date}.`;
}
