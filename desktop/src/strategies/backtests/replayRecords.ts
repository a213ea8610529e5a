import { array, field, flag, number, text, unexpected } from "../../foundation/readers";
import { integer, listOf, orNull } from "../../foundation/recordReaders";
import {
  type ConditionKind,
  conditionKind,
  type OperandUnit,
  operandUnit,
  type StrategyType,
  strategyType,
} from "../strategyEnums";
import { type Report, readReport, readTrade, type Trade } from "./runRecords";

export interface ReplayOperand {
  readonly label: string;
  readonly value: number | null;
  readonly unit: OperandUnit;
}

export interface ReplayCondition {
  readonly rule: string;
  readonly kind: ConditionKind;
  readonly holds: boolean | null;
  readonly left: ReplayOperand;
  readonly right: ReplayOperand;
  readonly op: string;
}

export interface ReplayTrade extends Trade {
  readonly n: number;
  readonly win: boolean;
  readonly cumR: number;
  readonly signalIndex: number;
  readonly entryIndex: number;
  readonly exitIndex: number;
  readonly conditions: readonly ReplayCondition[];
  readonly targetAtEntry: number | null;
  readonly targetPath: readonly (readonly [index: number, value: number])[] | null;
}

export interface ReplayCandles {
  readonly t: readonly number[];
  readonly o: readonly number[];
  readonly h: readonly number[];
  readonly l: readonly number[];
  readonly c: readonly number[];
}

export interface ReplayJournal {
  readonly runId: string;
  readonly strategyId: string;
  readonly version: number;
  readonly name: string;
  readonly market: string;
  readonly timeframe: string;
  readonly intervalMs: number;
  readonly strategyType: StrategyType;
  readonly judgmentsIgnored: number;
  readonly startMs: number;
  readonly endMs: number;
  readonly capital: number;
  readonly verificationFromMs: number | null;
  readonly candles: ReplayCandles;
  readonly drawdownPct: readonly number[];
  readonly trades: readonly ReplayTrade[];
  readonly overall: Report;
  readonly construction: Report | null;
  readonly verification: Report | null;
}

const numbers = listOf(number);

function readOperand(value: unknown): ReplayOperand {
  return {
    label: text(field(value, "label")),
    value: orNull(number)(field(value, "value")),
    unit: operandUnit(field(value, "unit")),
  };
}

function readCondition(value: unknown): ReplayCondition {
  return {
    rule: text(field(value, "rule")),
    kind: conditionKind(field(value, "kind")),
    holds: orNull(flag)(field(value, "holds")),
    left: readOperand(field(value, "left")),
    right: readOperand(field(value, "right")),
    op: text(field(value, "op")),
  };
}

function candleIndex(value: unknown, name: string, from: number, last: number): number {
  const index = integer(field(value, name));
  if (index < from || index > last) throw unexpected(`indice « ${name} » hors des bougies`);
  return index;
}

function readTargetPath(value: unknown, entry: number, exit: number): [number, number][] {
  let previous = -1;
  return array(value).map((item) => {
    const pair = array(item);
    if (pair.length !== 2) throw unexpected("paire attendue");
    const index = integer(pair[0]);
    if (index <= previous || index < entry || index > exit) {
      throw unexpected("chemin de l'objectif hors du trade");
    }
    previous = index;
    return [index, number(pair[1])];
  });
}

function readReplayTrade(value: unknown, count: number): ReplayTrade {
  const last = count - 1;
  const entryIndex = candleIndex(value, "entryIndex", 0, last);
  const exitIndex = candleIndex(value, "exitIndex", 0, last);
  const signalIndex = candleIndex(value, "signalIndex", -1, last);
  if (exitIndex < entryIndex) throw unexpected("sortie avant l'entrée");
  const trade = readTrade(value);
  const rawPath = field(value, "targetPath");
  const targetPath = rawPath === null ? null : readTargetPath(rawPath, entryIndex, exitIndex);
  const targetAtEntry = orNull(number)(field(value, "targetAtEntry"));
  if (targetAtEntry === null && (trade.target !== null || targetPath !== null)) {
    throw unexpected("objectif à l'entrée manquant");
  }
  return {
    ...trade,
    n: number(field(value, "n")),
    win: flag(field(value, "win")),
    cumR: number(field(value, "cumR")),
    signalIndex,
    entryIndex,
    exitIndex,
    conditions: listOf(readCondition)(field(value, "conditions")),
    targetAtEntry,
    targetPath,
  };
}

function readCandles(value: unknown): ReplayCandles {
  const candles = {
    t: numbers(field(value, "t")),
    o: numbers(field(value, "o")),
    h: numbers(field(value, "h")),
    l: numbers(field(value, "l")),
    c: numbers(field(value, "c")),
  };
  const length = candles.t.length;
  if ([candles.o, candles.h, candles.l, candles.c].some((column) => column.length !== length)) {
    throw unexpected("colonnes de bougies de longueurs différentes");
  }
  // The player finds candles by time: a time that does not rise would show them out of order.
  for (let i = 1; i < length; i++) {
    if ((candles.t[i] as number) <= (candles.t[i - 1] as number)) {
      throw unexpected("heures de bougies non croissantes");
    }
  }
  return candles;
}

export function readReplayJournal(value: unknown): ReplayJournal {
  const rawType = field(value, "strategyType");
  if (rawType === null) throw unexpected("type de stratégie manquant");
  const candles = readCandles(field(value, "candles"));
  const count = candles.t.length;
  const drawdownPct = numbers(field(value, "drawdownPct"));
  if (drawdownPct.length !== count) {
    throw unexpected("drawdown d'une autre longueur que les bougies");
  }
  const n = (name: string) => number(field(value, name));
  return {
    runId: text(field(value, "runId")),
    strategyId: text(field(value, "strategyId")),
    version: n("version"),
    name: text(field(value, "name")),
    market: text(field(value, "market")),
    timeframe: text(field(value, "timeframe")),
    intervalMs: n("intervalMs"),
    strategyType: strategyType(rawType),
    judgmentsIgnored: n("judgmentsIgnored"),
    startMs: n("startMs"),
    endMs: n("endMs"),
    capital: n("capital"),
    verificationFromMs: orNull(number)(field(value, "verificationFromMs")),
    candles,
    drawdownPct,
    trades: array(field(value, "trades")).map((trade) => readReplayTrade(trade, count)),
    overall: readReport(field(value, "overall")),
    construction: orNull(readReport)(field(value, "construction")),
    verification: orNull(readReport)(field(value, "verification")),
  };
}
