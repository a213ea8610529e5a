import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  applyProposal,
  readAgent,
  sendAgentMessage,
} from "../../src/journal/agent/journalAgentCalls";
import type { JournalAgentState } from "../../src/journal/agent/journalAgentRecords";
import { createStarters } from "../../src/journal/journalCalls";
import { DEFAULT_FILTERS, DEFAULT_VIEW } from "../../src/journal/journalRecords";
import { signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("journal-agent", "empty");
  await createStarters(client, ["trade"]);
});

async function settled(): Promise<JournalAgentState> {
  for (let i = 0; i < 100; i++) {
    const state = await readAgent(client, "journal");
    if (state.turn.status !== "running") return state;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the turn never ended");
}

describe("the journal agent against the engine", () => {
  it("decodes every state of a quick entry, its prefill and its apply", async () => {
    const sent = await sendAgentMessage(client, {
      conversation: "journal",
      text: "short BTC, entrée 68 500, stop 69 000, sortie 67 500",
      attachments: [],
      answers: null,
      intent: "quick_entry",
      entryIds: [],
      scope: {
        view: DEFAULT_VIEW,
        filters: DEFAULT_FILTERS,
        widen: false,
        timeZone: "Europe/Paris",
        includeStrategies: false,
      },
    });
    expect(sent.turn.status).toBe("running");
    const state = await settled();
    expect(state.events.map((e) => e.kind)).toContain("cost");
    const prefill = state.proposals.find((p) => p.kind === "prefill");
    expect(prefill?.prefill?.computed.r).toBe(2);
    const applied = await applyProposal(client, prefill?.id ?? "", "journal");
    expect(applied.agent.proposals.find((p) => p.id === prefill?.id)?.status).toBe("applied");
  });
});
