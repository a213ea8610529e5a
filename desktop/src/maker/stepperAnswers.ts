import type { QuestionItem } from "./agentRecords";
import type { AgentAnswer } from "./makerCalls";
import { MAX_FREE_ANSWER_CHARS } from "./makerLimits";

export interface QuestionAnswer {
  readonly selected: readonly string[];
  readonly free: string;
  readonly freeOn: boolean;
}

export const NO_ANSWER: QuestionAnswer = { selected: [], free: "", freeOn: false };

/** A single choice replaces the previous one, the chosen one again clears it; a multiple one toggles. */
export function choose(answer: QuestionAnswer, item: QuestionItem, label: string): QuestionAnswer {
  const has = answer.selected.includes(label);
  if (item.multiSelect) {
    return {
      ...answer,
      selected: has ? answer.selected.filter((one) => one !== label) : [...answer.selected, label],
    };
  }
  return { ...answer, selected: has ? [] : [label] };
}

export function typeFree(answer: QuestionAnswer, text: string): QuestionAnswer {
  return { ...answer, free: text.slice(0, MAX_FREE_ANSWER_CHARS), freeOn: true };
}

export function isAnswered(answer: QuestionAnswer): boolean {
  return answer.selected.length > 0 || (answer.freeOn && answer.free.trim() !== "");
}

/** The recap's line for an answer: the chosen labels, then the free answer in quotes. */
export function answerLine(answer: QuestionAnswer): string | null {
  if (!isAnswered(answer)) return null;
  const parts = [...answer.selected];
  const free = answer.freeOn ? answer.free.trim() : "";
  if (free !== "") parts.push(`« ${free} »`);
  return parts.join(" · ");
}

export function answersPayload(answers: readonly QuestionAnswer[]): AgentAnswer[] {
  return answers.map((answer, index) => ({
    index,
    selected: [...answer.selected],
    other: answer.freeOn ? answer.free.trim() : "",
  }));
}

export type StepperAction =
  | { readonly kind: "move"; readonly to: number }
  | { readonly kind: "choose"; readonly option: number }
  | { readonly kind: "focusFree" }
  | { readonly kind: "send" };

export interface StepperKeyContext {
  /** The panel shown: 0…count−1 the questions, count the recap. */
  readonly panel: number;
  readonly count: number;
  /** The number of options of the question shown. */
  readonly options: number;
  readonly answered: boolean;
  /** Where the key was pressed. */
  readonly target: "text" | "free" | "message" | "button" | "other";
}

/** What a key does in the question block; null leaves it to the browser. */
export function stepperKey(key: string, context: StepperKeyContext): StepperAction | null {
  const { panel, count, target } = context;
  const typing = target === "text" || target === "free" || target === "message";
  if (key === "Enter") {
    if (target === "message" && panel === count) return { kind: "send" };
    if (panel < count && context.answered && (target === "free" || target === "other")) {
      return { kind: "move", to: panel + 1 };
    }
    return null;
  }
  if (typing) return null;
  if (key === "ArrowLeft") return panel > 0 ? { kind: "move", to: panel - 1 } : null;
  if (key === "ArrowRight") return panel < count ? { kind: "move", to: panel + 1 } : null;
  if (panel < count && /^[1-9]$/u.test(key)) {
    const digit = Number(key);
    if (digit <= context.options) return { kind: "choose", option: digit - 1 };
    if (digit === context.options + 1) return { kind: "focusFree" };
  }
  return null;
}
