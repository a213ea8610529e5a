import { Poller } from "../../kit/poller";
import type { ApiClient } from "../apiClient";
import { fallbackMarketEntry, type MarketEntry, readMarketDirectory } from "./marketEntry";

export const DIRECTORY_RETRY_MS = 60_000;
export const DIRECTORY_REFRESH_MS = 900_000;

export interface DirectoryCopy {
  readonly entries: ReadonlyMap<string, MarketEntry>;
  /** The answer the entries were made from. */
  readonly source: readonly MarketEntry[];
}

/**
 * The one market directory of the interface: read when a view first needs it, then again while
 * views use it, every minute until a copy is held (a failure counts as a read), every quarter
 * of an hour once one is.
 */
export class MarketDirectory {
  private copy: DirectoryCopy | null = null;
  private lastReadAt: number | null = null;
  private readonly listeners = new Set<() => void>();
  private readonly poller: Poller<MarketEntry[]>;

  constructor(
    private readonly read: () => Promise<MarketEntry[]>,
    private readonly now: () => number = Date.now,
  ) {
    this.poller = new Poller<MarketEntry[]>({
      read: () => {
        this.lastReadAt = this.now();
        return this.read();
      },
      next: () => DIRECTORY_REFRESH_MS,
      retryMs: DIRECTORY_RETRY_MS,
      onChange: (state) => {
        const entries = state.value;
        if (entries === undefined || this.copy?.source === entries) return;
        this.copy = {
          entries: new Map(entries.map((entry) => [entry.coin, entry])),
          source: entries,
        };
        for (const listener of [...this.listeners]) listener();
      },
    });
    // No view, no reading: the first one resumes it.
    this.poller.pause();
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    if (this.listeners.size === 1) {
      const wait = this.copy === null ? DIRECTORY_RETRY_MS : DIRECTORY_REFRESH_MS;
      this.poller.resume(this.lastReadAt === null ? 0 : this.lastReadAt + wait - this.now());
    }
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.poller.pause();
    };
  };

  readonly current = (): DirectoryCopy | null => this.copy;
}

export function readMarkets(client: Pick<ApiClient, "getJson">): Promise<MarketEntry[]> {
  return client.getJson("/api/markets").then(readMarketDirectory);
}

/** The market entry of a code in a directory copy, or its fallback entry. */
export function marketEntryOf(copy: DirectoryCopy | null, coin: string): MarketEntry {
  return copy?.entries.get(coin) ?? fallbackMarketEntry(coin);
}
