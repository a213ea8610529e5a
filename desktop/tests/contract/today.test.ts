import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  readAgendaCall,
  readBoardCall,
  readDexBoardsCall,
  readMoversCall,
  readNewsCall,
  readQuotesCall,
  readSummaryCall,
  saveWatchlist,
} from "../../src/today";
import { failure, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("today", "empty");
});

describe("the daily analysis against the engine", () => {
  it("decodes every block's record", async () => {
    const quotes = await readQuotesCall(client);
    expect(quotes.coins).toEqual(quotes.defaults);
    expect(quotes.quotes.length).toBe(quotes.coins.length);
    const board = await readBoardCall(client);
    expect(board.up + board.down + board.flat).toBe(board.counted);
    const dexes = await readDexBoardsCall(client);
    expect(dexes.dexes.length).toBeGreaterThan(0);
    const movers = await readMoversCall(client);
    expect(movers.universe).toBe(100);
    expect(movers.gainers.every((m) => m.url !== null)).toBe(true);
    const agenda = await readAgendaCall(client);
    expect(agenda.day).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    const news = await readNewsCall(client);
    expect(news.available).toBe(true);
    expect(news.items.length).toBeGreaterThan(0);
    const summary = await readSummaryCall(client);
    expect(["due", "writing", "ready", "waiting", "failed"]).toContain(summary.status);
  });

  it("saves the watchlist in order and says why it refuses one", async () => {
    const saved = await saveWatchlist(client, ["ETH", "BTC"]);
    expect(saved.coins).toEqual(["ETH", "BTC"]);
    const refused = await failure(saveWatchlist(client, ["BTC", "BTC"]));
    expect(refused.status).toBe(422);
    expect((await readQuotesCall(client)).coins).toEqual(["ETH", "BTC"]);
  });
});
