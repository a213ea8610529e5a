import { describe, expect, it } from "vitest";
import { agentCostText, agentModelName, agentThreadItems, textPieces } from "./agentThread";
import { readJournalAgentState, supersedesAgent } from "./journalAgentRecords";

const state = (events: unknown[], pending: unknown = null) =>
  readJournalAgentState({
    conversation: "journal",
    model: "tavro-sim-1",
    turn: { status: "idle", phase: "", startedAt: null, error: null },
    events,
    pending,
    proposals: [],
    scope: null,
    cost: { calls: 0, costUsd: 0, inputTokens: 0, outputTokens: 0 },
    hasKey: true,
    keyHelp: null,
  });

describe("the journal agent's thread", () => {
  it("writes a minus sign only before a number after a space, and keeps ISO-8601", () => {
    expect(textPieces("perte de -1,2 R, norme ISO-8601, (-3)", [])).toEqual([
      { kind: "text", text: "perte de \u22121,2 R, norme ISO-8601, (\u22123)" },
    ]);
  });

  it("turns entry and query references into buttons with the entry's day", () => {
    const pieces = textPieces("Voir [J0123456789abcdef] et [Q1].", [
      { ref: "J0123456789abcdef", entryId: "je_0123456789abcdef", day: "2026-03-04", title: "BTC" },
    ]);
    expect(pieces).toEqual([
      { kind: "text", text: "Voir " },
      { kind: "entry", entryId: "je_0123456789abcdef", day: "04/03", title: "BTC" },
      { kind: "text", text: " et " },
      { kind: "query", n: 1 },
      { kind: "text", text: "." },
    ]);
    expect(textPieces("[Q0] [Q100000]", []).every((p) => p.kind === "text")).toBe(true);
  });

  it("joins answers to their message, gathers work steps with their cost, hides pending questions", () => {
    const items = agentThreadItems(
      state(
        [
          {
            id: 1,
            at: 1,
            kind: "answers",
            label: "M2",
            items: [{ question: "Stop ?", answer: "Laisser vide" }],
          },
          { id: 2, at: 1, kind: "trader", label: "M2", text: "", intent: "quick_entry" },
          { id: 3, at: 2, kind: "thinking", text: "Je lis." },
          { id: 4, at: 2, kind: "activity", text: "Modèle" },
          { id: 5, at: 3, kind: "agent", text: "Voilà", references: [] },
          { id: 6, at: 3, kind: "questions", questionsId: "Q1", items: [] },
          { id: 7, at: 3, kind: "cost", text: "1 appel au simulateur, 0 $, 1 s" },
        ],
        { id: "Q1", items: [] },
      ),
    );
    expect(items.map((i) => i.kind)).toEqual(["user", "work", "agent"]);
    const [user, work] = items;
    expect(
      user?.kind === "user" && user.answers.length === 1 && user.intent === "quick_entry",
    ).toBe(true);
    expect(work?.kind === "work" && work.steps.length === 2 && work.cost !== null).toBe(true);
  });

  it("names Claude models and writes the cost", () => {
    expect(agentModelName("claude-sonnet-4-5")).toBe("Claude Sonnet 4.5");
    expect(agentModelName("tavro-sim-1")).toBe("tavro-sim-1");
    expect(agentCostText(0.0004)).toBe("< 0,001\u00a0$");
    expect(agentCostText(0)).toBe("0,000\u00a0$");
  });

  it("never lets an older answer replace a newer one, nor another conversation's", () => {
    const older = state([{ id: 1, at: 1, kind: "agent", text: "a", references: [] }]);
    const newer = state([
      { id: 1, at: 1, kind: "agent", text: "a", references: [] },
      { id: 2, at: 2, kind: "cost", text: "1 appel au simulateur, 0 $, 1 s" },
    ]);
    expect(supersedesAgent(newer, older)).toBe(true);
    expect(supersedesAgent(older, newer)).toBe(false);
    expect(supersedesAgent({ ...newer, conversation: "entry-0123456789abcdef" }, older)).toBe(
      false,
    );
  });

  it("rejects an unknown event kind", () => {
    expect(() => state([{ id: 1, at: 1, kind: "dream", text: "" }])).toThrow(
      /type d'événement inconnu/u,
    );
  });
});
