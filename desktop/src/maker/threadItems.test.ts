import { describe, expect, it } from "vitest";
import { agentStateJson } from "../strategies";
import { readAgentState } from "./agentRecords";
import { supersedes } from "./conversationOrder";
import { threadItems } from "./threadItems";

const question = { header: "Stop", question: "Où ?", options: [], multiSelect: false, points: [] };

describe("thread", () => {
  it("joins answers to their message, groups work steps and hides the pending questions", () => {
    const state = readAgentState(
      agentStateJson({
        events: [
          { id: 1, at: 1, kind: "trader", label: "M1", text: "RSI sous 30", files: ["fi_1"] },
          { id: 2, at: 2, kind: "thinking", text: "Je lis." },
          { id: 3, at: 3, kind: "activity", text: "Points relevés." },
          { id: 4, at: 4, kind: "agent", text: "Quel stop ?" },
          { id: 5, at: 5, kind: "questions", questionsId: "q1", items: [question] },
          { id: 6, at: 6, kind: "cost", text: "3 appels au simulateur, 0 $, 2 s" },
          {
            id: 7,
            at: 7,
            kind: "answers",
            label: "M2",
            items: [{ question: "Où ?", answer: "2 %" }],
          },
          { id: 8, at: 8, kind: "trader", label: "M2", text: "Voilà" },
          { id: 9, at: 9, kind: "answers", items: [{ question: "Où ?", answer: "3 %" }] },
          { id: 10, at: 10, kind: "questions", questionsId: "q2", items: [question] },
          { id: 11, at: 11, kind: "notice", text: "Version 1 validée" },
        ],
        questions: { id: "q2", items: [question] },
      }),
    );
    const items = threadItems(state);
    expect(items.map((item) => item.kind)).toEqual([
      "user",
      "work",
      "agent",
      "questions",
      "user",
      "user",
      "notice",
    ]);
    expect(items[0]).toMatchObject({ label: "M1", number: 1, files: ["fi_1"] });
    expect(items[1]).toMatchObject({
      steps: [{ id: 2 }, { id: 3 }],
      cost: "3 appels au simulateur, 0 $, 2 s",
    });
    expect(items[2]).toMatchObject({ first: true });
    expect(items[4]).toMatchObject({ label: "M2", text: "Voilà", answers: [{ answer: "2 %" }] });
    expect(items[5]).toMatchObject({ text: "", answers: [{ answer: "3 %" }] });
  });

  it("lets a state with the same last event id replace the shown one, not an older one", () => {
    const shown = readAgentState(agentStateJson());
    const sameWithFile = readAgentState(agentStateJson({ files: [] }));
    const older = readAgentState(agentStateJson({ events: [] }));
    expect(supersedes(sameWithFile, shown)).toBe(true);
    expect(supersedes(older, shown)).toBe(false);
  });
});
