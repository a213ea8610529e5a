import type { TokenSource } from "./tokenSource";

/** A refresh is never started twice within this many milliseconds. */
export const RENEWAL_SPACING_MS = 15000;

/**
 * One renewal for the whole interface: concurrent 401s share one refresh, and a token that another
 * caller already renewed is handed out without asking the auth service again.
 */
export class SharedRenewal {
  private inFlight: Promise<string | null> | null = null;
  private lastStartedAt = Number.NEGATIVE_INFINITY;

  constructor(
    private readonly tokens: () => TokenSource,
    private readonly now: () => number = () => performance.now(),
  ) {}

  async renew(refused: string): Promise<string | null> {
    if (this.inFlight !== null) return this.inFlight;
    const current = await this.currentToken();
    if (current !== null && current !== refused) return current;
    // Another caller may have started a refresh while the token was being read.
    if (this.inFlight !== null) return this.inFlight;
    if (this.now() - this.lastStartedAt < RENEWAL_SPACING_MS) return current;
    this.lastStartedAt = this.now();
    const renewal = this.refresh();
    this.inFlight = renewal;
    void renewal.finally(() => {
      if (this.inFlight === renewal) this.inFlight = null;
    });
    return renewal;
  }

  private async currentToken(): Promise<string | null> {
    try {
      return await this.tokens().getAccessToken();
    } catch {
      return null;
    }
  }

  private async refresh(): Promise<string | null> {
    try {
      return await this.tokens().refresh();
    } catch {
      return null;
    }
  }
}
