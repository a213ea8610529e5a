import { apiClient } from "../foundation/service";
import { putName, readNames } from "./traderCalls";
import type { TraderSource } from "./traderRecords";

// The user's private names for traders, one process-wide map: a rename anywhere updates every
// row, sheet and title at once.

export function nameKey(source: TraderSource, id: string): string {
  return `${source}:${source === "hyperliquid" ? id.toLowerCase() : id}`;
}

type Client = Parameters<typeof readNames>[0];

export class TraderNames {
  private names = new Map<string, string>();
  private readonly listeners = new Set<() => void>();
  private loading = false;
  private version = 0;

  constructor(private readonly client: Client) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    if (this.listeners.size === 1 && !this.loading) {
      this.loading = true;
      readNames(this.client)
        .then((list) => {
          const next = new Map(this.names);
          for (const n of list) next.set(nameKey(n.source, n.id), n.name);
          this.names = next;
          this.changed();
        })
        .catch(() => {})
        .finally(() => {
          this.loading = false;
        });
    }
    return () => this.listeners.delete(listener);
  };

  /** A number that changes with every change, for `useSyncExternalStore`. */
  snapshot = (): number => this.version;

  lookup(source: TraderSource, id: string): string | null {
    return this.names.get(nameKey(source, id)) ?? null;
  }

  async set(source: TraderSource, id: string, name: string | null): Promise<void> {
    const saved = await putName(this.client, source, id, name);
    const next = new Map(this.names);
    if (saved) next.set(nameKey(saved.source, saved.id), saved.name);
    else next.delete(nameKey(source, id));
    this.names = next;
    this.changed();
  }

  private changed() {
    this.version += 1;
    for (const l of this.listeners) l();
  }
}

export const traderNames = new TraderNames(apiClient);
