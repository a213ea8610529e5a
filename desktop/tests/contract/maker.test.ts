import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import type { AgentState } from "../../src/maker/agentRecords";
import { supersedes } from "../../src/maker/conversationOrder";
import { sendFirstMessage } from "../../src/maker/firstMessage";
import {
  blockingTexts,
  readConversation,
  sendMessage,
  validateVersion,
} from "../../src/maker/makerCalls";
import { answersPayload, choose, NO_ANSWER } from "../../src/maker/stepperAnswers";
import { injectTemplate, templateText } from "../../src/maker/templateText";
import { threadItems, workSummary } from "../../src/maker/threadItems";
import {
  listStrategies,
  listTemplates,
  uploadStrategyFile,
} from "../../src/strategies/strategyCalls";
import { failure, present, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("maker", "empty");
});

async function settled(strategyId: string): Promise<AgentState> {
  for (let tries = 0; tries < 100; tries += 1) {
    const state = await readConversation(client, strategyId);
    if (state.turn.status !== "running") return state;
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  throw new Error("the turn never ended");
}

describe("the maker against the engine's agent", () => {
  it("keeps a first message's files apart when one fails its local check", async () => {
    const notes = new File(["RSI sous 30 sur BTC en 1h"], "notes.txt", { type: "text/plain" });
    const program = new File(["MZ"], "outil.exe");
    const result = await sendFirstMessage(client, {
      name: "Essai des fichiers",
      text: "Ma méthode est dans les notes.",
      files: [
        { file: notes, name: "notes.txt" },
        { file: program, name: "outil.exe" },
      ],
      current: () => ({ text: "Ma méthode est dans les notes.", files: [] }),
      onPhase: () => undefined,
    });
    if (!result.created) throw new Error(result.error);
    expect(result.state).toBeNull();
    const seed = present(result.seed);
    expect(seed.text).toBe("Ma méthode est dans les notes.");
    expect(seed.fileIds).toHaveLength(1);
    expect(seed.problems).toEqual([
      expect.stringMatching(/^outil\.exe : type non pris en charge\. Types acceptés : \.[a-z]/u),
    ]);
    const state = await readConversation(client, result.strategyId);
    expect(state.events).toEqual([]);
    expect(state.files.map((file) => file.id)).toEqual(seed.fileIds);
  });

  it("makes a locked version from a template, through questions and a refused validation", async () => {
    const { templates } = await listTemplates(client);
    const template = present(templates[0]);
    const text = injectTemplate("", null, templateText(template));
    const result = await sendFirstMessage(client, {
      name: template.name,
      text,
      files: [],
      current: () => ({ text, files: [] }),
      onPhase: () => undefined,
    });
    if (!result.created) throw new Error(result.error);
    expect(result.seed).toBeNull();
    const sent = present(result.state);
    let state = await settled(result.strategyId);
    expect(supersedes(state, sent)).toBe(true);
    expect(supersedes(sent, state)).toBe(state.events.at(-1)?.id === sent.events.at(-1)?.id);
    expect(state.points.length).toBeGreaterThan(0);

    const work = threadItems(state).find((item) => item.kind === "work");
    expect(work?.kind === "work" && work.cost).toBeTruthy();
    if (work?.kind === "work" && work.cost !== null) {
      // The simulation names itself, and its cost reads under the dock's rule.
      expect(work.cost).not.toMatch(/Claude/u);
      expect(workSummary(work.cost, false)).toMatch(
        /^L'agent a travaillé · \d+ s · \d+ appels? au simulateur · < 0,001 \$$/u,
      );
    }

    for (let round = 0; round < 6 && state.questions !== null; round += 1) {
      if (round === 0 && !state.readiness.ready) {
        const refused = await failure(validateVersion(client, result.strategyId, ""));
        expect(refused.status).toBe(422);
        expect(blockingTexts(refused.body).length).toBeGreaterThan(0);
      }
      const answers = state.questions.items.map((item) => {
        const first = present(item.options[0]);
        return choose(NO_ANSWER, item, first.label);
      });
      await sendMessage(client, result.strategyId, {
        text: "",
        files: [],
        answers: answersPayload(answers),
      });
      state = await settled(result.strategyId);
    }
    expect(state.readiness).toEqual({ ready: true, blocking: [] });
    const validated = await validateVersion(client, result.strategyId, "Première version");
    expect(validated.version).toBe(1);
    expect(validated.agent.draft?.version).toBe(1);
    expect(validated.agent.events.at(-1)).toMatchObject({ kind: "notice" });
    const summary = (await listStrategies(client)).find((s) => s.strategyId === result.strategyId);
    expect(summary).toMatchObject({ status: "locked", latestVersion: 1 });
  });

  it("lets an upload show in a state with the same last event id", async () => {
    const strategies = await listStrategies(client);
    const target = present(strategies.find((s) => s.status === "locked"));
    const before = await readConversation(client, target.strategyId);
    await uploadStrategyFile(client, target.strategyId, new Blob(["stop sous 2 %"]), "stop.txt");
    const after = await readConversation(client, target.strategyId);
    expect(after.files.length).toBe(before.files.length + 1);
    expect(after.events.at(-1)?.id).toBe(before.events.at(-1)?.id);
    expect(supersedes(after, before)).toBe(true);
  });
});
