import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import { sendFirstMessage } from "../../src/maker/firstMessage";
import { readConversation } from "../../src/maker/makerCalls";
import { readSpend } from "../../src/settings/spendCalls";
import { failure, shellClient, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("spend", "empty");
});

describe("the AI spend against the engine's call log", () => {
  it("reads an empty log, then the maker's calls as one use of the current UTC month", async () => {
    const empty = await readSpend(client);
    const now = new Date();
    expect(empty.month).toBe(
      `${now.getUTCFullYear()}-${String(now.getUTCMonth() + 1).padStart(2, "0")}`,
    );
    expect(empty.sinceMs).toBeNull();
    expect(empty.total).toEqual({ costUsd: 0, calls: 0, failures: 0 });

    const text = "J'achète BTC quand le RSI 14 passe sous 30, stop 2 % sous l'entrée.";
    const result = await sendFirstMessage(client, {
      name: "Essai de la dépense",
      text,
      files: [],
      current: () => ({ text, files: [] }),
      onPhase: () => undefined,
    });
    if (!result.created) throw new Error(result.error);
    for (let tries = 0; tries < 100; tries += 1) {
      if ((await readConversation(client, result.strategyId)).turn.status !== "running") break;
      await new Promise((resolve) => setTimeout(resolve, 150));
    }

    const spend = await readSpend(client);
    expect(spend.uses.map((u) => [u.service, u.task])).toEqual([["rules.agent", "agent"]]);
    expect(spend.total.calls).toBeGreaterThan(0);
    expect(spend.months).toEqual([{ month: spend.month, ...spend.total }]);
    expect(spend.models.map((m) => m.model)).toEqual(["tavro-sim-1"]);
  });

  it("answers only a signed-in user", async () => {
    expect((await failure(readSpend(shellClient()))).status).toBe(401);
  });
});
