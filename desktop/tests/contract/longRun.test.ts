import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  queueReads,
  readEveryone,
  readEveryoneReads,
  readLongRun,
  readLongRunCurve,
  readTodaysList,
} from "../../src/trending/longrun/longRunCalls";
import { signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("longrun", "empty");
});

const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe("the long-run calls against the engine", () => {
  it("reads OKX's full list, asks reads and decodes them with the module's readers", async () => {
    const before = await readEveryone(client, "okx");
    expect(before.columns).toEqual(["pnl", "roi", "leadDays"]);
    if (before.day === null) {
      const asked = await readTodaysList(client, "okx");
      expect(asked.listing).toBe(true);
    }
    let list = await readEveryone(client, "okx");
    for (let i = 0; i < 100 && list.day === null; i++) {
      await wait(200);
      list = await readEveryone(client, "okx");
    }
    expect(list.rows.length).toBeGreaterThan(100);
    const ids = list.rows.slice(0, 2).map((t) => t.id);
    const asked = await queueReads(client, "okx", ids);
    expect(asked.pending).toBeGreaterThan(0);
    expect(asked.askedAt).not.toBeNull();
    let reads = await readEveryoneReads(client, "okx");
    for (let i = 0; i < 100 && reads.asked.pending > 0; i++) {
      await wait(200);
      reads = await readEveryoneReads(client, "okx");
    }
    for (const id of ids)
      expect(reads.reads.get(id)?.readAt).toBeGreaterThanOrEqual(asked.askedAt ?? 0);
    const curve = await readLongRunCurve(client, "okx", ids[0] ?? "");
    expect(curve.longRun.curve.length).toBeGreaterThan(30);
    const longRun = await readLongRun(client, "okx");
    expect(longRun.capture?.day).toBe(list.day);
  }, 60_000);

  it("reads Hyperliquid's long-run list and a wallet's curve", async () => {
    const list = await readLongRun(client, "hyperliquid");
    expect(list.sourceLabel).toBe("Hyperliquid");
    const everyone = await readEveryone(client, "hyperliquid");
    const wallet = everyone.rows[0]?.id;
    if (wallet) {
      const t = await readLongRunCurve(
        client,
        "hyperliquid",
        wallet.toUpperCase().replace("0X", "0x"),
      );
      expect(t.id).toBe(wallet);
    }
  });
});
