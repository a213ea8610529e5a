import { afterEach, describe, expect, it, vi } from "vitest";
import {
  aiRefusal,
  canonicalText,
  DebouncedValidation,
  FIELD_ISSUES,
  LOCKED_AI,
  lockNote,
  NO_ENTRY_RULE,
  questionsPending,
  RULES_PENDING,
  SAVE_RUNNING,
  sameContent,
} from "./profileDraft";
import { contentJson } from "./profileFixtures";
import { readContent } from "./profileRecords";

afterEach(() => vi.useRealTimers());

describe("the canonical writing", () => {
  it("sorts keys at every depth and keeps array order", () => {
    expect(canonicalText({ b: 1, a: { d: [2, 1], c: null } })).toBe(
      '{"a":{"c":null,"d":[2,1]},"b":1}',
    );
    expect(sameContent({ x: 1, y: { z: 2 } }, { y: { z: 2 }, x: 1 })).toBe(true);
    expect(sameContent({ x: [1, 2] }, { x: [2, 1] })).toBe(false);
  });
});

describe("the validation 300 ms after the last change", () => {
  it("validates only the latest content and aborts the request in flight", async () => {
    vi.useFakeTimers();
    const signals: AbortSignal[] = [];
    const seen: string[] = [];
    const pending: ((v: string) => void)[] = [];
    const v = new DebouncedValidation<string, string>(
      (value, signal) => {
        signals.push(signal);
        return new Promise((resolve) => pending.push(() => resolve(value)));
      },
      (r) => seen.push(r),
      () => {},
    );
    v.request("a");
    vi.advanceTimersByTime(299);
    v.request("b");
    vi.advanceTimersByTime(299);
    expect(signals).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(signals).toHaveLength(1);
    v.request("c");
    vi.advanceTimersByTime(300);
    expect(signals).toHaveLength(2);
    expect(signals[0]?.aborted).toBe(true);
    for (const resolve of pending) resolve("");
    await vi.runAllTimersAsync();
    expect(seen).toEqual(["c"]);
    v.dispose();
    expect(signals[1]?.aborted).toBe(true);
  });
});

describe("an AI step's refusal", () => {
  const content = readContent(contentJson());
  const pending = readContent(
    contentJson({
      guide: {
        ...contentJson().guide,
        clarifications: [
          { question: "Où est le stop ?", answer: "", askedBy: "ai" },
          { question: "Quel objectif ?", answer: " ", askedBy: "ai" },
        ],
      },
    }),
  );
  const noEntry = readContent(
    contentJson({
      guide: {
        ...contentJson().guide,
        rules: [{ ...contentJson().guide.rules[0], status: "proposed" }],
      },
    }),
  );
  const base = { locked: false, hasIssues: false, saving: false };
  it.each([
    ["questions", { ...base, locked: true, content }, LOCKED_AI],
    ["rules", { ...base, saving: true, content }, SAVE_RUNNING],
    ["rules", { ...base, hasIssues: true, content }, FIELD_ISSUES],
    ["questions", { ...base, content: pending }, questionsPending(2)],
    ["rules", { ...base, content: pending }, RULES_PENDING],
    ["triggers", { ...base, content: noEntry }, NO_ENTRY_RULE],
    ["triggers", { ...base, content }, null],
  ] as const)("%s with %o", (task, state, expected) => {
    expect(aiRefusal(task, state)).toBe(expected);
  });
  it("counts the questions in its text", () => {
    expect(questionsPending(1)).toMatch(/^Réponds d'abord à la question de l'IA/);
    expect(questionsPending(3)).toMatch(/^Réponds d'abord aux 3 questions de l'IA/);
  });
});

describe("the lock's sentence", () => {
  const ok = [{ id: "backtest", label: "Un backtest", ok: true }];
  const missing = [{ id: "backtest", label: "Un backtest", ok: false }];
  it.each([
    [
      { unsaved: true, checks: ok, running: false },
      "Enregistre d'abord tes modifications (Ctrl+S).",
      false,
    ],
    [
      { unsaved: false, checks: ok, running: false },
      "Tout est prêt : la version peut être verrouillée.",
      true,
    ],
    [
      { unsaved: false, checks: ok, running: true },
      "La version se verrouille quand la liste ci-dessous est complète.",
      false,
    ],
    [
      { unsaved: false, checks: missing, running: false },
      "La version se verrouille quand la liste ci-dessous est complète.",
      false,
    ],
  ])("%o", (state, text, ready) => {
    expect(lockNote(state)).toEqual({ text, ready });
  });
});
