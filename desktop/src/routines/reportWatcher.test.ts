import { describe, expect, it, vi } from "vitest";
import { ReportWatcher } from "./reportWatcher";
import type { RoutineItem, RoutineReportSummary } from "./routineRecords";

const routineId = "r_aaaaaaaaaaaa";
function report(
  n: number,
  createdMs: number,
  over: Partial<RoutineReportSummary> = {},
): RoutineReportSummary {
  return {
    id: `p_${String(n).padStart(12, "0")}`,
    routineId,
    routineName: "Brief",
    template: "brief",
    kind: "run",
    status: "done",
    firedBy: { kind: "schedule", label: "À heure fixe", scheduledMs: null },
    createdMs,
    read: false,
    note: null,
    lead: null,
    assets: ["BTC"],
    trial: false,
    ...over,
  };
}
const routine = {
  routine: { id: routineId, name: "Brief", notify: true },
} as unknown as RoutineItem;

function service(store: RoutineReportSummary[]) {
  const calls: { since?: number; limit: number }[] = [];
  const list = vi.fn(async (q: { since?: number; limit: number }) => {
    calls.push(q);
    return store
      .filter((r) => q.since === undefined || r.createdMs >= q.since)
      .sort((a, b) => b.createdMs - a.createdMs)
      .slice(0, q.limit);
  });
  return { list, calls };
}

describe("ReportWatcher", () => {
  it("announces every report of a burst larger than a page, once each", async () => {
    let now = 1_000;
    const store = [report(0, 500)];
    const { list, calls } = service(store);
    const announce = vi.fn();
    const w = new ReportWatcher({
      list,
      routines: async () => [routine],
      announce,
      now: () => now,
    });
    await w.round();
    expect(announce).not.toHaveBeenCalled();
    for (let i = 1; i <= 120; i++) store.push(report(i, 1_000 + i));
    now = 40_000;
    await w.round();
    expect(announce).toHaveBeenCalledTimes(120);
    expect(calls.at(-1)?.limit).toBe(150);
    expect(calls.at(-1)?.since).toBe(499);
    await w.round();
    expect(announce).toHaveBeenCalledTimes(120);
  });

  it("waits for a running report and marks what it never announces", async () => {
    let now = 1_000;
    const store: RoutineReportSummary[] = [];
    const { list } = service(store);
    const announce = vi.fn();
    const w = new ReportWatcher({
      list,
      routines: async () => [routine],
      announce,
      now: () => now,
    });
    await w.round();
    store.push(
      report(1, 2_000, { status: "running" }),
      report(2, 2_500, { kind: "missed" }),
      report(3, 2_600, { read: true }),
    );
    now = 31_000;
    await w.round();
    expect(announce).not.toHaveBeenCalled();
    store[0] = { ...report(1, 2_000), status: "done" };
    store.push(report(4, 40_000));
    now = 61_000;
    await w.round();
    expect(announce.mock.calls.map((c) => c[0].id)).toEqual(["p_000000000004", "p_000000000001"]);
  });

  it("leaves reports of a routine without notify silent", async () => {
    const store: RoutineReportSummary[] = [];
    const { list } = service(store);
    const announce = vi.fn();
    const quiet = {
      routine: { id: routineId, name: "Brief", notify: false },
    } as unknown as RoutineItem;
    const w = new ReportWatcher({
      list,
      routines: async () => [quiet],
      announce,
      now: () => 1_000,
    });
    await w.round();
    store.push(report(1, 2_000));
    await w.round();
    expect(announce).not.toHaveBeenCalled();
  });
});
