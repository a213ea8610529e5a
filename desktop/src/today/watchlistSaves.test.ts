import { describe, expect, it } from "vitest";
import { WatchlistSaves } from "./watchlistSaves";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("watchlist saves", () => {
  it("run one at a time, each over the list the previous one saved", async () => {
    const sent: string[][] = [];
    const answers: ReturnType<typeof deferred<string[]>>[] = [];
    const saves = new WatchlistSaves<string[]>(
      ["BTC", "ETH", "SOL"],
      (coins) => {
        sent.push([...coins]);
        const d = deferred<string[]>();
        answers.push(d);
        return d.promise;
      },
      (r) => r,
    );
    // Two quick removals, the second before the first is answered.
    const first = saves.change((c) => c.filter((x) => x !== "BTC"));
    const second = saves.change((c) => c.filter((x) => x !== "ETH"));
    await Promise.resolve();
    expect(sent).toEqual([["ETH", "SOL"]]);
    answers[0]?.resolve(["ETH", "SOL"]);
    await first;
    await new Promise((r) => setTimeout(r, 0));
    expect(sent[1]).toEqual(["SOL"]);
    answers[1]?.resolve(["SOL"]);
    await second;
    expect(saves.coins).toEqual(["SOL"]);
  });

  it("leaves the list as it was after a failed save, and goes on with the next", async () => {
    let calls = 0;
    const saves = new WatchlistSaves<string[]>(
      ["BTC", "ETH"],
      async (coins) => {
        calls += 1;
        if (calls === 1) throw new Error("refusé");
        return [...coins];
      },
      (r) => r,
    );
    await expect(saves.change((c) => [...c, "SOL"])).rejects.toThrow("refusé");
    expect(saves.coins).toEqual(["BTC", "ETH"]);
    await saves.change((c) => c.filter((x) => x !== "BTC"));
    expect(saves.coins).toEqual(["ETH"]);
  });
});
