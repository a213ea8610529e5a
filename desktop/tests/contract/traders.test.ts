import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  putName,
  readDetail,
  readFollows,
  readNames,
  readTrending,
  setFollowing,
  startAnalysis,
  writeFiche,
} from "../../src/trending/traderCalls";
import type { TrendingList } from "../../src/trending/traderRecords";
import { failure, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("traders", "empty");
});

async function listOnceCaptured(): Promise<TrendingList> {
  const deadline = Date.now() + 60_000;
  for (;;) {
    const list = await readTrending(client, "hyperliquid", 7, { capital: 2000, maxLeverage: 3 });
    if (list.capture) return list;
    if (Date.now() > deadline) throw new Error("no capture within 60 s");
    await new Promise((r) => setTimeout(r, 300));
  }
}

describe("traders against the engine", () => {
  it("reads the list, runs the analysis and reads a sheet with the module's readers", async () => {
    const list = await listOnceCaptured();
    expect(list.rows.length).toBeGreaterThan(100);
    const job = await startAnalysis(client, "hyperliquid", 7, {});
    expect(["running", "idle", "done"]).toContain(job.state);
    let analysed = list;
    for (let i = 0; i < 200 && !analysed.analysis?.completedAt; i++) {
      await new Promise((r) => setTimeout(r, 250));
      analysed = await readTrending(client, "hyperliquid", 7, { capital: 2000, maxLeverage: 3 });
    }
    const row = analysed.rows.find((r) => r.analysis?.status === "ok");
    expect(row?.copy?.capital).toBe(2000);
    const address = row?.address ?? "";
    const detail = await readDetail(
      client,
      "hyperliquid",
      address.toUpperCase().replace("0X", "0x"),
      7,
      null,
    );
    expect(detail.analysis?.indicators?.pnlCurve.length).toBeGreaterThan(0);
    const fiche = await writeFiche(client, "hyperliquid", address, 7);
    expect("fiche" in fiche).toBe(true);
    expect(await writeFiche(client, "hyperliquid", address, 7)).toHaveProperty("refused");
    expect((await setFollowing(client, "hyperliquid", address, true)).following).toBe(true);
    expect((await readFollows(client)).map((f) => f.address)).toEqual([address]);
    await putName(client, "hyperliquid", address, "Éclaireur");
    expect(await readNames(client)).toEqual([
      { source: "hyperliquid", id: address, name: "Éclaireur" },
    ]);
  }, 90_000);

  it("refuses a bad address before any request", async () => {
    const error = await failure(readDetail(client, "hyperliquid", `0x${"a".repeat(39)}`, 30, null));
    expect(error.message).toBe("Adresse de wallet invalide.");
    expect(error.status).toBeNull();
  });
});
