import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  createRoutine,
  listReports,
  listRoutines,
  markReportRead,
  readDayPlanOf,
  readRoutineReport,
  readRoutinesCatalog,
  readRoutinesHealth,
  readWatchState,
  runRoutineNow,
  runTrial,
  setRoutineEnabled,
} from "../../src/routines/routineCalls";
import { formOf, settingsOf } from "../../src/routines/routineForm";
import { failure, present, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("routines", "empty");
});

describe("the routines service against the engine", () => {
  it("decodes the catalogue, health, day plan and a routine made from each template", async () => {
    const catalog = await readRoutinesCatalog(client);
    const health = await readRoutinesHealth(client);
    expect(health.limits?.runsToday).toBe(0);
    expect(health.sources.map((s) => s.state)).toEqual(["ok", "ok", "ok"]);
    // A zone with a plus sign arrives whole.
    expect((await readDayPlanOf(client, "Etc/GMT+5")).zone).toBe("Etc/GMT+5");
    for (const t of catalog.templates.filter((x) => x.available)) {
      const sent = settingsOf(formOf(t.settings, "Europe/Paris"));
      expect("settings" in sent).toBe(true);
      if ("settings" in sent) await createRoutine(client, sent.settings);
    }
    const items = await listRoutines(client);
    expect(items).toHaveLength(catalog.templates.filter((x) => x.available).length);
    const alert = present(items.find((i) => i.routine.trigger.kind === "move"));
    expect((await setRoutineEnabled(client, alert.routine.id, false)).routine.enabled).toBe(false);
    expect((await readWatchState(client)).alerts.length).toBeGreaterThan(0);
  });

  it("runs a routine, reads its report once done and marks it read", async () => {
    const brief = present(
      (await listRoutines(client)).find((i) => i.routine.template === "brief_time"),
    );
    const running = await runRoutineNow(client, brief.routine.id);
    expect(running.status).toBe("running");
    let report = running;
    for (let i = 0; i < 40 && report.status === "running"; i++) {
      await new Promise((done) => setTimeout(done, 250));
      report = await readRoutineReport(client, running.id);
    }
    expect(report.status).toBe("done");
    expect(report.blocks[0]?.id).toBe("summary");
    // The engine's simulated feeds: every kept item opens its source's page.
    const news = present(report.blocks.find((b) => b.id === "news"));
    expect(news.status).toBe("ok");
    expect(news.news.length).toBeGreaterThan(0);
    expect(news.news.every((n) => n.url?.startsWith("https://"))).toBe(true);
    expect(report.blocks.find((b) => b.id === "agenda")?.status).toBe("ok");
    expect((await markReportRead(client, report.id)).read).toBe(true);
    expect((await listReports(client, { limit: 5, routineId: brief.routine.id }))[0]?.id).toBe(
      report.id,
    );
    const trial = await runTrial(client, { ...brief.routine, name: "Essai" });
    expect(trial.trial).toBe(true);
  });

  it("refuses a bad routine with its paths", async () => {
    const brief = present((await listRoutines(client))[0]);
    const error = await failure(createRoutine(client, { ...brief.routine, assets: [] }));
    expect(error.status).toBe(422);
    expect(JSON.stringify(error.body)).toContain('"path":"assets"');
  });
});
