import { describe, expect, it } from "vitest";
import type { StrategyPoint } from "./agentRecords";
import { pastedNames } from "./captureName";
import { costText } from "./costText";
import { fileProblem } from "./fileChecks";
import { tooManyFilesText } from "./makerLimits";
import { modelName } from "./modelName";
import { answersPrivacyText, messagesPrivacyText } from "./privacyText";
import { splitBlocking } from "./readiness";
import { injectTemplate, templateText, uniqueName } from "./templateText";
import { workSummary } from "./threadItems";

const template = {
  name: "Rebond RSI",
  market: "BTC",
  timeframe: "1h",
  lines: ["Entrée : RSI < 30", "Stop : 2 %"],
};
const other = { name: "Cassure", market: "ETH", timeframe: "4h", lines: ["Entrée : cassure"] };

describe("template injection", () => {
  it("writes the template's lines and its prompt", () => {
    expect(templateText(template)).toBe(
      "Je pars du modèle « Rebond RSI » (BTC · 1h) :\n- Entrée : RSI < 30\n- Stop : 2 %\n\nCe que je veux changer : ",
    );
  });

  it("replaces the previous template and keeps the user's words after it", () => {
    const first = templateText(template);
    const once = injectTemplate("mes mots", null, first);
    expect(once).toBe(`${first}\n\nmes mots`);
    const second = templateText(other);
    expect(injectTemplate(once, first, second)).toBe(`${second}\n\nmes mots`);
    expect(injectTemplate(first, first, second)).toBe(second);
  });

  it("cuts the whole to 20000 characters", () => {
    expect(injectTemplate("x".repeat(30000), null, templateText(template))).toHaveLength(20000);
  });

  it.each([
    ["Rebond RSI", [], "Rebond RSI"],
    ["Rebond RSI", ["Rebond RSI"], "Rebond RSI (2)"],
    ["Rebond RSI", ["Rebond RSI", "Rebond RSI (2)"], "Rebond RSI (3)"],
    ["a".repeat(90), ["a".repeat(80)], `${"a".repeat(76)} (2)`],
  ])("names %s uniquely among %j", (name, taken, expected) => {
    expect(uniqueName(name, taken)).toBe(expected);
    expect(uniqueName(name, taken).length).toBeLessThanOrEqual(80);
  });
});

describe("capture names", () => {
  const now = new Date(2027, 2, 5, 9, 4, 7);
  it.each([
    [[{ name: "", type: "image/png" }], ["capture-20270305-090407.png"]],
    [[{ name: "image.png", type: "image/png" }], ["capture-20270305-090407.png"]],
    [[{ name: "image.jpeg", type: "image/jpeg" }], ["capture-20270305-090407.jpg"]],
    [[{ name: "image.bmp", type: "image/bmp" }], ["capture-20270305-090407.bmp"]],
    [
      [
        { name: "", type: "image/webp" },
        { name: "notes.txt", type: "text/plain" },
        { name: "image.gif", type: "image/gif" },
      ],
      ["capture-20270305-090407.webp", "notes.txt", "capture-20270305-090407-2.gif"],
    ],
    [[{ name: "image", type: "" }], ["image"]],
    [[{ name: "mon image.png", type: "image/png" }], ["mon image.png"]],
  ])("names %j", (files, expected) => {
    expect(pastedNames(files, now)).toEqual(expected);
  });
});

describe("work block summary", () => {
  it.each([
    ["3 appels à Claude, 0,012 $, 42 s", false, "L'agent a travaillé · 42 s · 3 appels · 0,012 $"],
    [
      "1 appel à Claude, < 0,001 $, 75 s",
      false,
      "L'agent a travaillé · 1 min 15 s · 1 appel · < 0,001 $",
    ],
    [
      "2 appel(s) à Claude, 0,002 $, 60 s",
      false,
      "L'agent a travaillé · 1 min 00 s · 2 appels · 0,002 $",
    ],
    [
      "3 appels au simulateur, 0 $, 2 s",
      false,
      "L'agent a travaillé · 2 s · 3 appels au simulateur · < 0,001 $",
    ],
    ["1 appel à Claude, 0,0123 $, 4 s", false, "L'agent a travaillé · 4 s · 1 appel · 0,012 $"],
    ["1 appel à Claude, gratuit, 4 s", false, "L'agent a travaillé · 4 s · 1 appel · gratuit"],
    ["Coût inconnu", false, "Coût inconnu"],
    [null, true, "L'agent travaille…"],
    [null, false, "L'agent a réfléchi"],
  ])("sums up %s", (cost, running, expected) => {
    expect(workSummary(cost, running)).toBe(expected);
  });
});

describe("cost", () => {
  it.each([
    [0, "< 0,001 $"],
    [0.0009, "< 0,001 $"],
    [0.001, "0,001 $"],
    [1.23456, "1,235 $"],
  ])("writes %d dollars in the dock's rule", (usd, expected) => {
    expect(costText(usd)).toBe(expected);
  });
});

describe("privacy line", () => {
  it.each([
    [
      "tavro-sim-1",
      "local",
      "restent sur cet ordinateur : l'agent simulé (tavro-sim-1) les lit ici",
    ],
    ["claude-sonnet-4-5", "local", "partent chez Anthropic (Claude Sonnet 4.5)"],
    ["tavro-sim-1", "release", "partent chez Anthropic (tavro-sim-1)"],
    [null, "release", "partent chez Anthropic pour"],
  ] as const)("says where %s's messages go with the %s profile", (model, profile, expected) => {
    expect(messagesPrivacyText(model, profile)).toContain(expected);
    expect(answersPrivacyText(model, profile)).toContain(
      expected.includes("Anthropic") ? "partent chez Anthropic" : "restent sur cet ordinateur",
    );
  });
});

describe("local file checks", () => {
  const limits = {
    maxFileBytes: 2 * 1048576,
    maxTotalBytes: 3 * 1048576,
    accept: [".pdf", ".png"],
  };
  it.each([
    [{ name: "plan.PDF", size: 10 }, 0, null],
    [
      { name: "plan.exe", size: 10 },
      0,
      "plan.exe : type non pris en charge. Types acceptés : .pdf, .png.",
    ],
    [
      { name: "gros.pdf", size: 2621440 },
      0,
      "gros.pdf : 2,5\u00a0Mo, au-delà de 2\u00a0Mo par fichier.",
    ],
    [
      { name: "trop.png", size: 1048576 },
      2621440,
      "trop.png : les fichiers de cette stratégie dépasseraient 3\u00a0Mo au total.",
    ],
  ])("checks %j", (file, total, expected) => {
    expect(fileProblem(file, limits, total)).toBe(expected);
  });
});

describe("readiness", () => {
  const point = (id: string, status: StrategyPoint["status"]): StrategyPoint => ({
    id,
    topic: "",
    words: "",
    source: { file: null, page: null, message: null },
    status,
    rules: [],
    note: "",
  });
  it("counts the pending points waiting for an answer and lists the rest", () => {
    const split = splitBlocking(
      [
        "P2 attend la réponse du trader : le stop.",
        "P3 attend la réponse du trader",
        "P1 attend la réponse du trader",
        "Le marché manque.",
      ],
      [point("P1", "translated"), point("P2", "asked"), point("P3", "to_ask")],
    );
    expect(split).toEqual({
      waiting: 2,
      firstWaiting: "P2",
      others: ["P1 attend la réponse du trader", "Le marché manque."],
    });
  });
});

it.each([
  ["claude-sonnet-4-5", "Claude Sonnet 4.5"],
  ["claude-opus-4-1", "Claude Opus 4.1"],
  ["simulateur-local", "simulateur-local"],
])("shows the model %s as %s", (model, expected) => {
  expect(modelName(model)).toBe(expected);
});

it("refuses more than 20 files per message, saying how many to take out", () => {
  expect(tooManyFilesText(20)).toBeNull();
  expect(tooManyFilesText(21)).toBe(
    "21 fichiers joints : 20 au plus par message. Retires-en 1 pour envoyer, et joins le reste au message suivant.",
  );
});
