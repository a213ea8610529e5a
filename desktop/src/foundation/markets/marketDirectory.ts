import type { ApiClient } from "../apiClient";
import { fallbackMarketEntry, type MarketEntry, readMarketDirectory } from "./marketEntry";

export const DIRECTORY_RETRY_MS = 60_000;
export const DIRECTORY_REFRESH_MS = 900_000;

export interface DirectoryCopy {
  readonly entries: ReadonlyMap<string, MarketEntry>;
}

/**
 * The one market directory of the interface: read when a view first needs it, then again while
 * views use it, every minute until a copy is held (a failure counts as a read), every quarter
 * of an hour once one is.
 */
export class MarketDirectory {
  private copy: DirectoryCopy | null = null;
  private lastReadAt: number | null = null;
  private reading = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly read: () => Promise<MarketEntry[]>,
    private readonly now: () => number = Date.now,
  ) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    if (this.listeners.size === 1) this.schedule();
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.clearTimer();
    };
  };

  readonly current = (): DirectoryCopy | null => this.copy;

  private schedule(): void {
    this.clearTimer();
    if (this.reading || this.listeners.size === 0) return;
    const wait = this.copy === null ? DIRECTORY_RETRY_MS : DIRECTORY_REFRESH_MS;
    const due = this.lastReadAt === null ? 0 : this.lastReadAt + wait - this.now();
    if (due <= 0) {
      this.fetch();
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      this.fetch();
    }, due);
  }

  private fetch(): void {
    this.reading = true;
    this.lastReadAt = this.now();
    this.read().then(
      (entries) => {
        this.copy = { entries: new Map(entries.map((entry) => [entry.coin, entry])) };
        this.settle();
        for (const listener of [...this.listeners]) listener();
      },
      () => this.settle(),
    );
  }

  private settle(): void {
    this.reading = false;
    this.schedule();
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

export function readMarkets(client: Pick<ApiClient, "getJson">): Promise<MarketEntry[]> {
  return client.getJson("/api/markets").then(readMarketDirectory);
}

/** The market entry of a code in a directory copy, or its fallback entry. */
export function marketEntryOf(copy: DirectoryCopy | null, coin: string): MarketEntry {
  return copy?.entries.get(coin) ?? fallbackMarketEntry(coin);
}
