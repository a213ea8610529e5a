import { describe, expect, it } from "vitest";
import type { QuestionItem } from "./agentRecords";
import {
  answerLine,
  answersPayload,
  choose,
  isAnswered,
  NO_ANSWER,
  type StepperKeyContext,
  stepperKey,
  typeFree,
} from "./stepperAnswers";

const item = (multiSelect: boolean): QuestionItem => ({
  header: "Stop",
  question: "Où places-tu ton stop ?",
  options: [
    { label: "2 %", description: "" },
    { label: "Sous le plus bas", description: "" },
  ],
  multiSelect,
  points: ["P2"],
});

describe("choosing answers", () => {
  it("replaces a single choice and clears it when chosen again", () => {
    const one = choose(NO_ANSWER, item(false), "2 %");
    const two = choose(one, item(false), "Sous le plus bas");
    expect(two.selected).toEqual(["Sous le plus bas"]);
    expect(choose(two, item(false), "Sous le plus bas").selected).toEqual([]);
  });

  it("toggles multiple choices", () => {
    const both = choose(choose(NO_ANSWER, item(true), "2 %"), item(true), "Sous le plus bas");
    expect(both.selected).toEqual(["2 %", "Sous le plus bas"]);
    expect(choose(both, item(true), "2 %").selected).toEqual(["Sous le plus bas"]);
  });

  it("counts a free answer only when it holds words, and sends it trimmed", () => {
    expect(isAnswered(typeFree(NO_ANSWER, "   "))).toBe(false);
    const free = typeFree(choose(NO_ANSWER, item(true), "2 %"), "  et 1R  ");
    expect(answerLine(free)).toBe("2 % · « et 1R »");
    expect(answersPayload([free, NO_ANSWER])).toEqual([
      { index: 0, selected: ["2 %"], other: "et 1R" },
      { index: 1, selected: [], other: "" },
    ]);
    expect(typeFree(NO_ANSWER, "x".repeat(2500)).free).toHaveLength(2000);
  });
});

describe("stepper keys", () => {
  const at = (overrides: Partial<StepperKeyContext>): StepperKeyContext => ({
    panel: 0,
    count: 2,
    options: 2,
    answered: false,
    target: "other",
    ...overrides,
  });
  it.each([
    ["ArrowRight", at({}), { kind: "move", to: 1 }],
    ["ArrowRight", at({ panel: 2 }), null],
    ["ArrowLeft", at({ panel: 0 }), null],
    ["ArrowLeft", at({ panel: 2 }), { kind: "move", to: 1 }],
    ["ArrowLeft", at({ panel: 1, target: "free" }), null],
    ["1", at({}), { kind: "choose", option: 0 }],
    ["2", at({}), { kind: "choose", option: 1 }],
    ["3", at({}), { kind: "focusFree" }],
    ["4", at({}), null],
    ["1", at({ target: "free" }), null],
    ["1", at({ panel: 2 }), null],
    ["Enter", at({ answered: false }), null],
    ["Enter", at({ answered: true }), { kind: "move", to: 1 }],
    ["Enter", at({ answered: true, target: "free" }), { kind: "move", to: 1 }],
    ["Enter", at({ answered: true, target: "button" }), null],
    ["Enter", at({ panel: 2, target: "message" }), { kind: "send" }],
  ])("%s on %j", (key, context, expected) => {
    expect(stepperKey(key, context)).toEqual(expected);
  });
});
