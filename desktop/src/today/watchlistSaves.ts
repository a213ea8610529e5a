/**
 * Saves of the watchlist, one at a time. Each change is applied to the list as the last save
 * left it (or as it will be once the saves under way end), never to a stale copy on screen: two
 * quick removals both stay removed.
 */
export class WatchlistSaves<R> {
  private chain: Promise<unknown> = Promise.resolve();
  private base: readonly string[];

  constructor(
    initial: readonly string[],
    private readonly save: (coins: readonly string[]) => Promise<R>,
    private readonly coinsOf: (answer: R) => readonly string[],
  ) {
    this.base = initial;
  }

  /** The list the service holds, as this editor knows it. */
  get coins(): readonly string[] {
    return this.base;
  }

  /** Takes a newer list the service sent while no save was under way. */
  sync(coins: readonly string[]): void {
    this.base = coins;
  }

  /** Queues a change; resolves with the service's answer, or rejects leaving the list as it was. */
  change(edit: (coins: readonly string[]) => readonly string[]): Promise<R> {
    const run = this.chain.then(async () => {
      const answer = await this.save(edit(this.base));
      this.base = this.coinsOf(answer);
      return answer;
    });
    this.chain = run.catch(() => undefined);
    return run;
  }
}
