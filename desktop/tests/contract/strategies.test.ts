import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import { readMarkets } from "../../src/foundation/markets/marketDirectory";
import {
  deleteStrategy,
  deleteStrategyFile,
  listStrategies,
  listTemplates,
  readStrategy,
  readStrategyVersion,
  readTrash,
  restoreStrategy,
  strategyFilePath,
  uploadStrategyFile,
} from "../../src/strategies/strategyCalls";
import { failure, present, signedInClient } from "./engine";

let client: ApiClient;

/** The client as the desktop shell builds it, signed in as a user with a seeded library. */
beforeAll(async () => {
  client = await signedInClient("strategies", "seeded");
});

// The smallest PNG: a 1×1 transparent pixel.
const PNG = Uint8Array.from(
  atob(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  ),
  (c) => c.charCodeAt(0),
);

describe("the strategy library against the engine", () => {
  it("decodes the seeded library, each type and status, and every detail", async () => {
    const strategies = await listStrategies(client);
    expect(new Set(strategies.map((s) => s.status))).toEqual(new Set(["locked", "draft", "empty"]));
    expect(new Set(strategies.map((s) => s.strategyType))).toEqual(
      new Set(["systematic", "hybrid", "discretionary", null]),
    );
    for (const summary of strategies.filter((s) => s.status !== "empty")) {
      const detail = await readStrategy(client, summary.strategyId);
      expect(detail).toMatchObject({
        strategyId: summary.strategyId,
        version: summary.latestVersion,
      });
      expect(detail.lines.length).toBeGreaterThan(0);
      expect(detail.versions).toHaveLength(summary.versionCount);
    }
  });

  it("reads an older version, whose lines differ from the latest", async () => {
    const strategies = await listStrategies(client);
    const twice = present(strategies.find((s) => s.versionCount === 2 && s.status === "locked"));
    const first = await readStrategyVersion(client, twice.strategyId, 1);
    const latest = await readStrategy(client, twice.strategyId);
    expect(first.version).toBe(1);
    expect(first.fingerprint).not.toBe(latest.fingerprint);
    expect(first.lines).not.toEqual(latest.lines);
  });

  it("answers the empty strategy's detail with version 0 and no versions", async () => {
    const empty = present((await listStrategies(client)).find((s) => s.status === "empty"));
    expect(empty).toMatchObject({ latestVersion: 0, market: "", strategyType: null });
    const detail = await readStrategy(client, empty.strategyId);
    expect(detail).toMatchObject({ version: 0, versions: [], lines: [] });
  });

  it("answers 404 to an unknown or malformed id, never a wider path", async () => {
    expect((await failure(readStrategy(client, "st_00000000000000ff"))).status).toBe(404);
    expect((await failure(readStrategy(client, "../trash"))).status).toBe(404);
  });

  it("sends a strategy to the trash and restores it", async () => {
    const target = present((await listStrategies(client)).find((s) => s.status === "locked"));
    const trashed = await deleteStrategy(client, target.strategyId);
    expect(trashed).toMatchObject({
      strategyId: target.strategyId,
      versionCount: target.versionCount,
    });
    const trash = await readTrash(client);
    expect(trash.purgeAfterDays).toBe(30);
    expect(trash.strategies.map((s) => s.strategyId)).toContain(target.strategyId);
    expect((await listStrategies(client)).map((s) => s.strategyId)).not.toContain(
      target.strategyId,
    );
    await restoreStrategy(client, target.strategyId);
    expect((await listStrategies(client)).map((s) => s.strategyId)).toContain(target.strategyId);
    expect((await readTrash(client)).strategies.map((s) => s.strategyId)).not.toContain(
      target.strategyId,
    );
  });

  it("keeps a file as its sniffed kind, serves it with that type, then deletes it", async () => {
    const target = present((await listStrategies(client)).find((s) => s.status === "locked"));
    const file = await uploadStrategyFile(
      client,
      target.strategyId,
      new Blob([PNG]),
      "capture.txt",
    );
    expect(file).toMatchObject({ kind: "image", mediaType: "image/png", name: "capture.txt" });
    const answer = await client.request(strategyFilePath(target.strategyId, file.id));
    expect(answer.headers.get("content-type")).toBe("image/png");
    // The engine sends the header twice (noted); its first value is what browsers honour.
    expect(answer.headers.get("x-content-type-options")?.split(",")[0]).toBe("nosniff");
    expect(new Uint8Array(await answer.arrayBuffer())).toEqual(PNG);
    await deleteStrategyFile(client, target.strategyId, file.id);
    const gone = await failure(client.readBlob(strategyFilePath(target.strategyId, file.id)));
    expect(gone.status).toBe(404);
  });

  it("decodes the templates and the market directory", async () => {
    const { templates, disclaimer } = await listTemplates(client);
    expect(templates.length).toBeGreaterThanOrEqual(6);
    expect(disclaimer).not.toBe("");
    const directory = await readMarkets(client);
    const codes = directory.map((entry) => entry.coin);
    for (const template of templates) expect(codes).toContain(template.market);
    expect(directory.find((entry) => entry.coin === "BTC")?.name).toBe("Bitcoin");
  });
});
