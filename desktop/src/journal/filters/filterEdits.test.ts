import { describe, expect, it } from "vitest";
import { DEFAULT_FILTERS, type JournalTemplate, type TemplateField } from "../journalRecords";
import {
  type ConditionInput,
  conditionChip,
  conditionValue,
  operatorsFor,
} from "./fieldConditions";
import { addStrategyLink, removeStrategyLink, toggleCategoryValue } from "./filterEdits";

function fieldOf(change: Partial<TemplateField>): TemplateField {
  return {
    id: "f0000000a",
    label: "Prix",
    type: "number",
    role: null,
    required: false,
    archived: false,
    help: null,
    options: null,
    categoryId: null,
    formula: null,
    ...change,
  };
}

function templateWith(f: TemplateField): JournalTemplate {
  return {
    id: "t1",
    name: "Trade",
    archived: false,
    latestVersion: 1,
    starter: null,
    createdMs: 0,
    updatedMs: 0,
    latest: {
      templateId: "t1",
      version: 1,
      name: "Trade",
      fields: [f],
      cardFields: [],
      isTrade: true,
      createdMs: 0,
      changeNote: null,
    },
  };
}

describe("field conditions", () => {
  it("offers each type its operators, the first preselected", () => {
    expect(operatorsFor("longtext")[0]).toBe("contains");
    expect(operatorsFor("computed")).toEqual([
      "gte",
      "lte",
      "gt",
      "lt",
      "eq",
      "neq",
      "empty",
      "not_empty",
    ]);
    expect(operatorsFor("datetime")).toEqual(["gte", "lt", "empty", "not_empty"]);
    expect(operatorsFor("choice")[0]).toBe("in");
    expect(operatorsFor("boolean")).toEqual(["eq", "empty", "not_empty"]);
    expect(operatorsFor("image")).toEqual(["not_empty", "empty"]);
  });

  it.each([
    ["empty takes null", fieldOf({}), "empty", { kind: "none" }, null],
    ["a decimal comma", fieldOf({}), "gte", { kind: "number", text: "−1,5" }, -1.5],
    ["no number gives nothing", fieldOf({}), "gte", { kind: "number", text: "1,2,3" }, undefined],
    [
      "a duration in minutes is kept in ms",
      fieldOf({ type: "computed", formula: "duration" }),
      "gt",
      { kind: "number", text: "90" },
      5400000,
    ],
    [
      "text is trimmed",
      fieldOf({ type: "text" }),
      "contains",
      { kind: "text", text: "  fomo " },
      "fomo",
    ],
    [
      "blank text gives nothing",
      fieldOf({ type: "text" }),
      "eq",
      { kind: "text", text: "  " },
      undefined,
    ],
    ["yes/no", fieldOf({ type: "boolean" }), "eq", { kind: "yes_no", yes: false }, false],
    [
      "in needs one value",
      fieldOf({ type: "choice" }),
      "in",
      { kind: "choices", ids: [] },
      undefined,
    ],
    [
      "in lists ids",
      fieldOf({ type: "choice" }),
      "in",
      { kind: "choices", ids: ["a", "b"] },
      ["a", "b"],
    ],
    [
      "another choice operator takes one id",
      fieldOf({ type: "choice" }),
      "neq",
      { kind: "choice", id: "a" },
      "a",
    ],
    ["a date", fieldOf({ type: "datetime" }), "lt", { kind: "date", ms: 86400000 }, 86400000],
  ] as const)("%s", (_name, f, op, input, expected) => {
    expect(conditionValue(f, op, input as ConditionInput)).toEqual(expected);
  });

  it("reads chips with the field, the operator and the value", () => {
    const choice = fieldOf({
      type: "choice",
      label: "Setup",
      options: [
        { id: "a", label: "Cassure" },
        { id: "b", label: "Retour" },
      ],
    });
    const templates = [templateWith(choice)];
    expect(conditionChip(templates, "f0000000a", "in", ["a", "b"])).toBe(
      "Setup est l'une de Cassure, Retour",
    );
    expect(conditionChip(templates, "f0000000a", "empty", null)).toBe("Setup est vide");
    expect(
      conditionChip(
        [templateWith(fieldOf({ type: "text", label: "Note" }))],
        "f0000000a",
        "contains",
        "fomo",
      ),
    ).toBe("Note contient « fomo »");
    expect(
      conditionChip(
        [templateWith(fieldOf({ type: "computed", formula: "duration", label: "Durée" }))],
        "f0000000a",
        "gt",
        5400000,
      ),
    ).toBe("Durée > 90 min");
    expect(conditionChip([templateWith(fieldOf({}))], "f0000000a", "gte", -1.5)).toBe(
      "Prix ≥ −1,5",
    );
    expect(conditionChip([], "f0000000a", "eq", true)).toBe("Champ retiré = oui");
  });
});

describe("filter edits", () => {
  it("ticks category values and drops the filter with the last one", () => {
    let f = toggleCategoryValue(DEFAULT_FILTERS, "c1", "v1");
    f = toggleCategoryValue(f, "c1", null);
    expect(f.categories).toEqual([{ categoryId: "c1", valueIds: ["v1", null] }]);
    f = toggleCategoryValue(toggleCategoryValue(f, "c1", "v1"), "c1", null);
    expect(f.categories).toEqual([]);
  });

  it("replaces an identical strategy pair and keeps others", () => {
    let f = addStrategyLink(DEFAULT_FILTERS, { strategyId: "s1", version: null });
    f = addStrategyLink(f, { strategyId: "s1", version: 2 });
    f = addStrategyLink(f, { strategyId: "s1", version: null });
    expect(f.strategies).toEqual([
      { strategyId: "s1", version: null },
      { strategyId: "s1", version: 2 },
    ]);
    expect(removeStrategyLink(f, { strategyId: "s1", version: 2 }).strategies).toEqual([
      { strategyId: "s1", version: null },
    ]);
  });
});
