import { compactDollars } from "../../kit/formats/numberFormats";
import type { TraderSource } from "../traderRecords";
import { monthlyRegularity } from "./longRunList";
import type { EveryoneTrader, LongRunRead, ReadQueue } from "./longRunRecords";
import { counted, wordsOf } from "./platformWords";

// The full list's filters, sort, read batches and the marks of asked reads.

export const READ_BATCH_MAX = 2000;

export type ReadFilter = "all" | "read" | "unread";
export interface EveryoneFilters {
  readonly search: string;
  readonly activeOnly: boolean;
  readonly gainedOnly: boolean;
  readonly minValue: number | null;
  readonly read: ReadFilter;
}
export function defaultEveryoneFilters(source: TraderSource): EveryoneFilters {
  return {
    search: "",
    activeOnly: source === "hyperliquid",
    gainedOnly: false,
    minValue: null,
    read: "all",
  };
}

export type EveryoneSortKey = "value" | "months" | "drawdown" | `figure:${string}`;
export interface EveryoneSort {
  readonly key: EveryoneSortKey;
  readonly direction: "desc" | "asc";
}
export const DEFAULT_EVERYONE_SORT: EveryoneSort = { key: "value", direction: "desc" };
export function isEveryoneSortKey(key: unknown): key is EveryoneSortKey {
  return (
    typeof key === "string" &&
    (key === "value" || key === "months" || key === "drawdown" || key.startsWith("figure:"))
  );
}

type NameOf = (id: string) => string | null;

/** The trimmed search, lower-cased, found in the id, the public name or the private name, all lower-cased. */
export function matchesSearch(
  trader: EveryoneTrader,
  search: string,
  privateName: NameOf,
): boolean {
  const needle = search.trim().toLowerCase();
  if (!needle) return true;
  return [trader.id, trader.name, privateName(trader.id)].some(
    (s) => s?.toLowerCase().includes(needle) ?? false,
  );
}

export function filterEveryone(
  rows: readonly EveryoneTrader[],
  reads: ReadonlyMap<string, LongRunRead>,
  f: EveryoneFilters,
  source: TraderSource,
  privateName: NameOf,
): EveryoneTrader[] {
  return rows.filter(
    (t) =>
      matchesSearch(t, f.search, privateName) &&
      (!f.activeOnly || source !== "hyperliquid" || (t.figures.volumeMonth ?? 0) > 0) &&
      (!f.gainedOnly || t.gained) &&
      (f.minValue === null || t.value >= f.minValue) &&
      (f.read === "all" || (f.read === "read") === reads.has(t.id)),
  );
}

function sortValue(
  t: EveryoneTrader,
  key: EveryoneSortKey,
  reads: ReadonlyMap<string, LongRunRead>,
) {
  if (key === "value") return t.value;
  if (key === "months" || key === "drawdown") {
    const r = reads.get(t.id);
    if (!r?.ok) return null;
    return key === "months" ? monthlyRegularity(r) : r.maxDrawdownPct;
  }
  return t.figures[key.slice("figure:".length)] ?? null;
}

const collator = new Intl.Collator("fr-FR");
/** Nulls after values; equal values by id in the locale's order; else by value in the direction. */
export function sortEveryone(
  rows: readonly EveryoneTrader[],
  sort: EveryoneSort,
  reads: ReadonlyMap<string, LongRunRead>,
): EveryoneTrader[] {
  const sign = sort.direction === "desc" ? -1 : 1;
  return rows
    .map((t) => ({ t, v: sortValue(t, sort.key, reads) }))
    .sort((a, b) => {
      if (a.v === null || b.v === null) {
        if (a.v === null && b.v === null) return collator.compare(a.t.id, b.t.id);
        return a.v === null ? 1 : -1;
      }
      if (a.v === b.v) return collator.compare(a.t.id, b.t.id);
      return sign * (a.v - b.v);
    })
    .map((x) => x.t);
}

export function everyoneFilterParts(f: EveryoneFilters, source: TraderSource): string[] {
  const parts: string[] = [];
  if (f.search.trim()) parts.push(`« ${f.search.trim()} »`);
  if (f.activeOnly && source === "hyperliquid") parts.push("actifs sur 30 jours");
  if (f.gainedOnly) parts.push("gagnants");
  if (f.minValue !== null)
    parts.push(`${wordsOf(source).valueLabel.toLowerCase()} ≥ ${compactDollars(f.minValue)}`);
  if (f.read === "read") parts.push("lus");
  if (f.read === "unread") parts.push("non lus");
  return parts;
}

export interface ReadBatch {
  readonly ids: readonly string[];
  readonly unread: number;
  readonly label: string;
  readonly help: string;
}
/** The shown traders not yet read, in display order, 2 000 at most, with the button's words. */
export function readBatch(
  shown: readonly EveryoneTrader[],
  reads: ReadonlyMap<string, LongRunRead>,
  marks: ReadonlyMap<string, number>,
  source: TraderSource,
): ReadBatch | null {
  const unread = shown.filter((t) => !reads.has(t.id) && !marks.has(t.id));
  if (unread.length === 0) return null;
  const ids = unread.slice(0, READ_BATCH_MAX).map((t) => t.id);
  const n = ids.length;
  const words = wordsOf(source);
  const label =
    (n > 1
      ? `Lire dans la durée les ${n.toLocaleString("fr-FR")} affichés non lus`
      : `Lire dans la durée le ${n} affiché non lu`) +
    (unread.length > READ_BATCH_MAX ? ` (sur ${unread.length.toLocaleString("fr-FR")})` : "");
  const minutes = Math.max(1, Math.round((n * words.minutesPerRead) / 60));
  return {
    ids,
    unread: unread.length,
    label,
    help: `Une à deux requêtes par ${words.unit}, en tâche de fond : environ ${minutes} min. Les mesures apparaissent au fil de la lecture.`,
  };
}

/**
 * Asked reads marked with the service's instant of the ask: a mark holds until a read at or after
 * that instant arrives, and every mark clears once the service has nothing pending. Both instants
 * are the service's, so the device's clock plays no part.
 */
export function markAsked(
  marks: ReadonlyMap<string, number>,
  ids: readonly string[],
  asked: ReadQueue,
): Map<string, number> {
  const next = new Map(marks);
  if (asked.askedAt !== null && asked.pending > 0)
    for (const id of ids) next.set(id, asked.askedAt);
  return next;
}
export function settleMarks(
  marks: ReadonlyMap<string, number>,
  reads: ReadonlyMap<string, LongRunRead>,
  asked: ReadQueue,
): Map<string, number> {
  if (asked.pending === 0) return new Map();
  const next = new Map<string, number>();
  for (const [id, at] of marks) {
    const read = reads.get(id);
    if (!read || read.readAt < at) next.set(id, at);
  }
  return next;
}

export type ReadCell =
  { kind: "reading" } | { kind: "queued" } | { kind: "ask" } | { kind: "read"; at: number };
export function readCell(
  id: string,
  reads: ReadonlyMap<string, LongRunRead>,
  marks: ReadonlyMap<string, number>,
  asked: ReadQueue,
): ReadCell {
  if (asked.current === id) return { kind: "reading" };
  if (marks.has(id)) return { kind: "queued" };
  const read = reads.get(id);
  return read ? { kind: "read", at: read.readAt } : { kind: "ask" };
}

/** After a reads answer: read the whole list again when its listing has just ended, else merge. */
export function afterReads(wasListing: boolean, asked: ReadQueue): "reload" | "merge" {
  return wasListing && !asked.listing ? "reload" : "merge";
}

export function everyoneCount(
  shown: number,
  total: number,
  reads: number,
  source: TraderSource,
): string {
  const w = wordsOf(source);
  return `${counted(shown, w.unit, w.units)} affiché${shown > 1 ? "s" : ""} sur ${total.toLocaleString("fr-FR")} · ${reads.toLocaleString("fr-FR")} lus dans la durée`;
}
