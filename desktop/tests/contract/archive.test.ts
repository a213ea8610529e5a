import { beforeAll, describe, expect, it } from "vitest";
import { type ArchiveCalls, archiveCalls } from "../../src/connectors/archive/archiveCalls";
import { failure, signedInClient } from "./engine";

// The archive's readers over the engine's real answers: the status through each step before the
// month's fetch, a refusal, and the past-fills quotas.

let calls: ArchiveCalls;

beforeAll(async () => {
  calls = archiveCalls(await signedInClient("archive", "empty"));
});

describe("archive", () => {
  it("reads the status from the catalogue to one hour, and a refused fetch", async () => {
    const first = await calls.status();
    expect(first.keys).toEqual({ state: "configured", source: null });
    const listed = await calls.catalogue();
    const oldest = listed.catalogue?.months.at(-1);
    expect(oldest?.month).toBe("2026-01");
    const refused = await failure(calls.fetch("2026-01", 1_000_000));
    expect(refused.status).toBe(409);
    const planned = await calls.plan("2026-01");
    const plan = planned.plans.find((p) => p.month === "2026-01");
    expect(plan?.files).toBeGreaterThan(0);
    expect(plan?.toReadBytes).toBe(plan?.totalBytes);
    const sampled = await calls.sample("2026-01");
    expect(sampled.samples.find((s) => s.month === "2026-01")?.readable).toBe(true);
    expect(sampled.job?.kind).toBe("sample");
    expect(sampled.job?.state).toBe("done");
  });

  it("reads the past-fills quotas", async () => {
    const past = await calls.pastFills();
    expect(past.keySource).toBeNull();
    expect(past.daily).toBeGreaterThan(0);
  });
});
