import { describe, expect, it } from "vitest";
import { lineTime, neighbours, reportDays, sessionTimeShift } from "./reportDays";
import type { RoutineReportSummary } from "./routineRecords";

const summary = (id: string, createdMs: number, scheduledMs: number | null = null) =>
  ({
    id,
    routineId: "r_abcdefabcdef",
    routineName: "Brief",
    template: "brief",
    kind: "run",
    status: "done",
    firedBy: { kind: "session", label: "Avant une session", scheduledMs },
    createdMs,
    read: true,
    note: null,
    lead: null,
    assets: [],
    trial: false,
  }) as RoutineReportSummary;

// Tuesday 3 March 2026, 10:00 in Paris (09:00 UTC).
const NOW = Date.UTC(2026, 2, 3, 9, 0);

describe("reports in days", () => {
  it("heads the zone's today and yesterday, then the date with a capital", () => {
    const days = reportDays(
      [
        summary("p_a", Date.UTC(2026, 2, 3, 8, 0)),
        summary("p_b", Date.UTC(2026, 2, 2, 23, 30)), // 00:30 on the 3rd in Paris
        summary("p_c", Date.UTC(2026, 2, 2, 12, 0)),
        summary("p_d", Date.UTC(2026, 1, 27, 12, 0)),
      ],
      NOW,
      "Europe/Paris",
    );
    expect(days.map((d) => [d.heading, d.reports.map((r) => r.id)])).toEqual([
      ["Aujourd'hui · mardi 3 mars", ["p_a", "p_b"]],
      ["Hier · lundi 2 mars", ["p_c"]],
      ["Vendredi 27 février", ["p_d"]],
    ]);
    expect(lineTime(Date.UTC(2026, 2, 2, 12, 0), NOW, "Europe/Paris")).toBe("lun. 02/03 13:00");
    expect(lineTime(Date.UTC(2026, 2, 3, 8, 0), NOW, "Europe/Paris")).toBe("09:00");
  });

  it("finds the older and the newer report of a routine", () => {
    const list = [summary("p_new", 3), summary("p_mid", 2), summary("p_old", 1)];
    expect(neighbours(list, "p_mid")).toEqual({ previous: list[2], next: list[0] });
    expect(neighbours(list, "p_new")).toEqual({ previous: list[1], next: null });
    expect(neighbours(list, "p_gone")).toEqual({ previous: null, next: null });
  });

  it("says where a session routine's time moved with the exchange's clock", () => {
    // New York opens at 09:30 local: 14:30 then 13:30 in London once the US changed its clocks.
    const before = Date.UTC(2026, 2, 6, 14, 15);
    const since = Date.UTC(2026, 2, 9, 13, 15);
    const list = [summary("p_2", since, since), summary("p_1", before, before)];
    expect(sessionTimeShift(list, "Europe/London")).toEqual({ since: "13:15", before: "14:15" });
    expect(sessionTimeShift([list[0] as RoutineReportSummary], "Europe/London")).toBeNull();
  });
});
