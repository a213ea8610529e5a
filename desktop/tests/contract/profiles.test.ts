import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  answerSituation,
  createProfile,
  listBacktests,
  listProfiles,
  listProfileTemplates,
  listTrials,
  lockProfile,
  readBacktestRecord,
  readEstimateFor,
  readMarketSnapshot,
  readPassDecisions,
  readSituationSnapshot,
  runAiStep,
  runTrial,
  saveProfile,
  startBacktest,
  startTrial,
  validateProfile,
} from "../../src/strategies/profiles/profileCalls";
import type { ProfileContent } from "../../src/strategies/profiles/profileRecords";
import { failure, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("profiles", "empty");
});

describe("old profiles against the engine", () => {
  it("reads every record of a profile's life with the interface's readers", async () => {
    const { templates, disclaimer } = await listProfileTemplates(client);
    expect(templates.map((t) => t.id)).toContain("trend");
    expect(disclaimer).toMatch(/simulation/);
    const made = await createProfile(client, "trend");
    const id = made.profile.profileId;
    const content: ProfileContent = {
      ...made.profile.content,
      frame: { ...made.profile.content.frame, markets: ["BTC"] },
      guide: {
        ...made.profile.content.guide,
        triggers: [],
        rules: [
          {
            id: "R1",
            kind: "entry_long",
            text: "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 50.",
            status: "validated",
            origin: "trader",
            replaces: null,
            source: "",
          },
        ],
      },
    };
    await saveProfile(client, id, 1, content, "");
    const questions = await runAiStep(client, id, 1, "questions");
    expect(questions.ai.model).toMatch(/^tavro-sim/);
    const answered = questions.detail.profile.content;
    for (const c of answered.guide.clarifications) c.answer = "Sous le dernier creux.";
    await saveProfile(client, id, 1, answered, "");
    const triggers = await runAiStep(client, id, 1, "triggers");
    expect(triggers.ai.addedTriggers).toBe(1);
    const withTrigger = triggers.detail.profile.content;
    for (const t of withTrigger.guide.triggers) t.status = "validated";
    await saveProfile(client, id, 1, withTrigger, "");

    const validation = await validateProfile(client, withTrigger);
    expect(validation.issues).toEqual([]);
    expect(validation.triggers).toEqual({ apply: true, uncoveredRules: [] });
    expect(Object.keys(validation.triggerTexts)).toEqual(["D1"]);
    const snapshot = await readMarketSnapshot(client, withTrigger, "BTC");
    expect(snapshot.series.map((s) => s.interval)).toEqual(["1h", "4h"]);

    const trial = await startTrial(client, id, 1);
    expect(trial.situations.every((s) => s.revealed === null)).toBe(true);
    const blind = await readSituationSnapshot(client, id, trial.trialId, 1);
    expect(blind.at).toBe(0);
    for (const s of trial.situations) {
      await answerSituation(client, id, trial.trialId, s.number, {
        entry: "none",
        stopPrice: null,
        targetPrice: null,
        exitLong: false,
        exitShort: false,
        rulesCited: [],
        justification: "",
      });
    }
    const revealed = await runTrial(client, id, trial.trialId);
    expect(revealed.score?.situations).toBe(8);
    expect((await listTrials(client, id, 1)).current?.revealed).toBe(true);

    const started = await startBacktest(client, id, 1, 1, 3);
    let backtest = started;
    for (let i = 0; i < 200 && backtest.status === "running"; i += 1) {
      await new Promise((r) => setTimeout(r, 100));
      backtest = await readBacktestRecord(client, id, started.backtestId);
    }
    expect(backtest.status).toBe("done");
    expect(backtest.passReports).toHaveLength(3);
    expect(backtest.consistency).not.toBeNull();
    const decisions = await readPassDecisions(client, id, started.backtestId, 1);
    expect(decisions.length).toBe(backtest.expectedUpFront / 3);
    const list = await listBacktests(client, id, 1);
    expect(list.backtests[0]?.current).toBe(true);
    expect(list.triggers).toBe(true);
    const estimate = await readEstimateFor(client, id, 1, 1);
    expect(estimate.decisions).toBe(decisions.length);

    const locked = await lockProfile(client, id, 1);
    expect(locked.profile.status).toBe("locked");
    expect(locked.profile.fingerprint).toBe(locked.fingerprint);
    const refused = await failure(saveProfile(client, id, 1, content, ""));
    expect(refused.status).toBe(409);
    expect((await listProfiles(client))[0]).toMatchObject({
      id,
      status: "locked",
      latestVersion: 1,
    });
  });
});
