import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import { type LiveCalls, liveCalls } from "../../src/strategies/live/liveCalls";
import { listStrategies, readStrategy } from "../../src/strategies/strategyCalls";
import { failure, present, signedInClient } from "./engine";

// The live tab's readers over the engine's real answers: start, overview, journal, comparison,
// stop, and the refusal of a version that is not locked.

let client: ApiClient;
let live: LiveCalls;

beforeAll(async () => {
  client = await signedInClient("live", "seeded");
  live = liveCalls(client, "");
});

describe("live runs against the engine", () => {
  it("starts the stored locked version, reads it in the overview, its journal and comparison, then stops it", async () => {
    const summary = present(
      (await listStrategies(client)).find(
        (s) => s.status === "locked" && s.strategyType === "systematic",
      ),
    );
    const detail = await readStrategy(client, summary.strategyId);
    const run = await live.start({
      strategyId: detail.strategyId,
      version: detail.version,
      fingerprint: detail.fingerprint,
      strategy: detail.rules,
      capital: "2500",
      account: null,
    });
    expect(run).toMatchObject({
      status: "running",
      version: detail.version,
      fingerprint: detail.fingerprint,
      capital: "2500",
      account: "simulator",
      accountLabel: "Simulateur ZivaV, compte fictif",
      position: null,
      pending: false,
    });
    expect(run.nextCloseMs).toBeGreaterThan(run.createdMs);
    expect(run.events.map((e) => e.kind)).toEqual(["start"]);

    const overview = await live.overview();
    expect(overview.maxRunning).toBe(5);
    expect(overview.running.map((r) => r.id)).toContain(run.id);

    const page = await live.events(run.id, 100, null);
    expect(page).toEqual({ events: run.events, next: null });
    const compared = await live.compare(run.id);
    expect(compared).toMatchObject({ identical: true, pairs: [], onlyLive: [], liveTrades: 0 });

    const stopped = await live.stop(run.id);
    expect(stopped.status).toBe("stopped");
    expect(stopped.stop).toEqual({ kind: "user", message: "" });
    const after = await live.overview();
    expect(after.running.map((r) => r.id)).not.toContain(run.id);
    expect(after.runs.map((r) => r.id)).toContain(run.id);
  });

  it("refuses a draft and a wrong fingerprint with the engine's words", async () => {
    const summaries = await listStrategies(client);
    const draft = present(summaries.find((s) => s.status === "draft"));
    const detail = await readStrategy(client, draft.strategyId);
    const refused = await failure(
      live.start({
        strategyId: detail.strategyId,
        version: detail.version,
        fingerprint: detail.fingerprint,
        strategy: detail.rules,
        capital: "1000",
        account: null,
      }),
    );
    expect(refused.status).toBe(409);
    expect(refused.message).toMatch(/^Cette version est un brouillon/);
    const locked = await readStrategy(
      client,
      present(summaries.find((s) => s.status === "locked" && s.strategyType === "systematic"))
        .strategyId,
    );
    const changed = await failure(
      live.start({
        strategyId: locked.strategyId,
        version: locked.version,
        fingerprint: "0".repeat(64),
        strategy: locked.rules,
        capital: "1000",
        account: null,
      }),
    );
    expect(changed.status).toBe(409);
  });
});
