import { array, field, number, text } from "../foundation/readers";

/** Cost, calls and failures of a set of AI calls. */
export interface SpendFigures {
  readonly costUsd: number;
  readonly calls: number;
  readonly failures: number;
}

export interface MonthSpend extends SpendFigures {
  readonly month: string;
}

export interface UseSpend extends SpendFigures {
  readonly service: string;
  readonly task: string;
}

export interface ModelSpend extends SpendFigures {
  readonly model: string;
}

/** What the AI has cost, read from the engine's call logs. */
export interface Spend {
  readonly asOfMs: number;
  readonly month: string;
  readonly sinceMs: number | null;
  readonly total: SpendFigures;
  readonly months: readonly MonthSpend[];
  readonly uses: readonly UseSpend[];
  readonly models: readonly ModelSpend[];
  readonly unreadable: number;
}

function figures(value: unknown): SpendFigures {
  return {
    costUsd: number(field(value, "costUsd")),
    calls: number(field(value, "calls")),
    failures: number(field(value, "failures")),
  };
}

export function decodeSpend(answer: unknown): Spend {
  const since = field(answer, "sinceMs");
  return {
    asOfMs: number(field(answer, "asOfMs")),
    month: text(field(answer, "month")),
    sinceMs: since === null ? null : number(since),
    total: figures(field(answer, "total")),
    months: array(field(answer, "months")).map((m) => ({
      ...figures(m),
      month: text(field(m, "month")),
    })),
    uses: array(field(answer, "uses")).map((u) => ({
      ...figures(u),
      service: text(field(u, "service")),
      task: text(field(u, "task")),
    })),
    models: array(field(answer, "models")).map((m) => ({
      ...figures(m),
      model: text(field(m, "model")),
    })),
    unreadable: number(field(answer, "unreadable")),
  };
}
