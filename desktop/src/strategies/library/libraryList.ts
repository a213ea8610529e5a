import type { DirectoryCopy } from "../../foundation/markets/marketDirectory";
import { marketEntryOf } from "../../foundation/markets/marketDirectory";
import type { StrategyType } from "../strategyEnums";
import type { StrategySummary } from "../strategyRecords";

export type TypeFilter = "all" | StrategyType;

export const SEARCH_FROM = 7;

/** Compared without accents or case, as French readers expect. */
export function foldText(value: string): string {
  return value.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase("fr");
}

export function searchText(summary: StrategySummary, directory: DirectoryCopy | null): string {
  if (summary.market === "") return summary.name;
  return `${summary.name} ${summary.market} ${marketEntryOf(directory, summary.market).name}`;
}

export function matchesSearch(haystack: string, search: string): boolean {
  const words = foldText(search)
    .split(/\s+/u)
    .filter((word) => word !== "");
  const folded = foldText(haystack);
  return words.every((word) => folded.includes(word));
}

/** Typed mode: the finished strategies carry more than one type, a missing one counting as a type. */
export function isTypedMode(summaries: readonly StrategySummary[]): boolean {
  const types = new Set<StrategyType | null>();
  for (const summary of summaries) if (summary.status !== "empty") types.add(summary.strategyType);
  return types.size > 1;
}

/** The ids of strategies that share their name with another of the list. */
export function twinIds(summaries: readonly StrategySummary[]): Set<string> {
  const counts = new Map<string, number>();
  for (const summary of summaries) counts.set(summary.name, (counts.get(summary.name) ?? 0) + 1);
  return new Set(
    summaries.filter((summary) => (counts.get(summary.name) ?? 0) > 1).map((s) => s.strategyId),
  );
}

export interface LibrarySections {
  readonly searching: boolean;
  readonly typed: boolean;
  readonly finished: readonly StrategySummary[];
  readonly building: readonly StrategySummary[];
  /** Finished strategies before the type filter (and the search), for the "nothing of this type" line. */
  readonly finishedBeforeType: number;
  readonly twins: ReadonlySet<string>;
}

export function librarySections(
  summaries: readonly StrategySummary[],
  options: {
    readonly search: string;
    readonly type: TypeFilter;
    readonly running: ReadonlySet<string>;
    readonly directory: DirectoryCopy | null;
  },
): LibrarySections {
  const searching = summaries.length >= SEARCH_FROM && options.search.trim() !== "";
  const typed = isTypedMode(summaries);
  const found = (summary: StrategySummary) =>
    !searching || matchesSearch(searchText(summary, options.directory), options.search);
  const finishedAll = summaries.filter(
    (summary) => summary.status !== "empty" && !options.running.has(summary.strategyId),
  );
  const ofType = (summary: StrategySummary) =>
    !typed || options.type === "all" || summary.strategyType === options.type;
  return {
    searching,
    typed,
    finished: finishedAll.filter((summary) => ofType(summary) && found(summary)),
    building: summaries.filter((summary) => summary.status === "empty" && found(summary)),
    finishedBeforeType: finishedAll.length,
    twins: twinIds(summaries),
  };
}
