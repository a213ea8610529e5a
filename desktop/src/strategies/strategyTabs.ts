import { isPlainObject } from "../foundation/readers";

export const STRATEGY_TABS = ["live", "backtests", "rules", "files", "journal"] as const;
export type StrategyTab = (typeof STRATEGY_TABS)[number];

export const strategyTabLabel: Record<StrategyTab, string> = {
  live: "En direct",
  backtests: "Backtests",
  rules: "Règles",
  files: "Fichiers",
  journal: "Journal",
};

export const TABS_KEY = "tavro.strategies.tabs";
export const KEPT_TAB_CHOICES = 50;

export function isStrategyTab(value: unknown): value is StrategyTab {
  return typeof value === "string" && (STRATEGY_TABS as readonly string[]).includes(value);
}

function defaultStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The last tab chosen per strategy; entries that are not one of the tabs are ignored. */
export function readTabChoices(
  storage: Storage | null = defaultStorage(),
): Map<string, StrategyTab> {
  const choices = new Map<string, StrategyTab>();
  try {
    const stored: unknown = JSON.parse(storage?.getItem(TABS_KEY) ?? "null");
    if (!isPlainObject(stored)) return choices;
    for (const [strategyId, tab] of Object.entries(stored)) {
      if (isStrategyTab(tab)) choices.set(strategyId, tab);
    }
  } catch {
    // An unreadable map is an empty one.
  }
  return choices;
}

/** Stores a choice last, keeping only the latest 50 strategies. */
export function storeTabChoice(
  strategyId: string,
  tab: StrategyTab,
  storage: Storage | null = defaultStorage(),
): void {
  const choices = readTabChoices(storage);
  choices.delete(strategyId);
  choices.set(strategyId, tab);
  const kept = [...choices].slice(-KEPT_TAB_CHOICES);
  try {
    storage?.setItem(TABS_KEY, JSON.stringify(Object.fromEntries(kept)));
  } catch {
    // A storage that refuses writes only loses the remembered tab.
  }
}

export interface TabFacts {
  readonly requested: StrategyTab | null;
  readonly running: boolean;
  readonly stored: StrategyTab | null;
  readonly fallback: StrategyTab | null;
}

/** The tab a strategy page opens on. */
export function startingTab(facts: TabFacts): StrategyTab {
  if (facts.requested) return facts.requested;
  if (facts.running) return "live";
  return facts.stored ?? facts.fallback ?? "backtests";
}

/** Whether the live tab has live runs to show: the service runs strategies live. */
export const liveRunsServed = true;

/**
 * Known once the strategy is read: live for a locked, systematic, backtested latest version (once
 * live runs exist), else the backtests.
 */
export function fallbackTab(
  detail: {
    readonly version: number;
    readonly status: string;
    readonly strategyType: string | null;
    readonly runs: readonly { readonly version: number; readonly status: string }[];
  } | null,
  liveServed = liveRunsServed,
): StrategyTab | null {
  if (detail === null || detail.version === 0) return null;
  const backtested = detail.runs.some(
    (run) => run.version === detail.version && run.status === "done",
  );
  return liveServed &&
    detail.status === "locked" &&
    detail.strategyType === "systematic" &&
    backtested
    ? "live"
    : "backtests";
}
