import { oneOf } from "../foundation/readers";

// Each enumeration is read strictly: an unknown value rejects the whole answer with its detail.

export const STRATEGY_TYPES = ["systematic", "hybrid", "discretionary"] as const;
export type StrategyType = (typeof STRATEGY_TYPES)[number];

export const STRATEGY_STATUSES = ["draft", "locked", "empty"] as const;
export type StrategyStatus = (typeof STRATEGY_STATUSES)[number];

export const VERSION_STATUSES = ["draft", "locked"] as const;
export type VersionStatus = (typeof VERSION_STATUSES)[number];

export const RUN_STATUSES = ["running", "done", "failed"] as const;
export type RunStatus = (typeof RUN_STATUSES)[number];

export const CANDLE_SOURCES = ["binance", "hyperliquid"] as const;
export type CandleSource = (typeof CANDLE_SOURCES)[number];

export const TRADE_SIDES = ["long", "short"] as const;
export type TradeSide = (typeof TRADE_SIDES)[number];

export const EXIT_REASONS = ["stop", "target", "exit_rule", "time", "end"] as const;
export type ExitReason = (typeof EXIT_REASONS)[number];

export const CONDITION_KINDS = ["mechanical", "judgment"] as const;
export type ConditionKind = (typeof CONDITION_KINDS)[number];

export const OPERAND_UNITS = ["%", "price", ""] as const;
export type OperandUnit = (typeof OPERAND_UNITS)[number];

export const AGENT_EVENT_KINDS = [
  "trader",
  "agent",
  "thinking",
  "activity",
  "questions",
  "answers",
  "notice",
  "error",
  "cost",
] as const;
export type AgentEventKind = (typeof AGENT_EVENT_KINDS)[number];

export const AGENT_FILE_KINDS = ["pdf", "image", "text"] as const;
export type AgentFileKind = (typeof AGENT_FILE_KINDS)[number];

export const POINT_STATUSES = [
  "to_ask",
  "asked",
  "translated",
  "judgment",
  "default",
  "not_supported",
  "set_aside",
] as const;
export type PointStatus = (typeof POINT_STATUSES)[number];

export const TURN_STATUSES = ["idle", "running", "failed", "stopped"] as const;
export type TurnStatus = (typeof TURN_STATUSES)[number];

export const strategyType = (value: unknown): StrategyType =>
  oneOf(value, STRATEGY_TYPES, "type de stratégie inconnu");
export const strategyTypeOrNull = (value: unknown): StrategyType | null =>
  value === null ? null : strategyType(value);
export const strategyStatus = (value: unknown): StrategyStatus =>
  oneOf(value, STRATEGY_STATUSES, "statut de stratégie inconnu");
export const versionStatus = (value: unknown): VersionStatus =>
  oneOf(value, VERSION_STATUSES, "statut de version inconnu");
export const runStatus = (value: unknown): RunStatus =>
  oneOf(value, RUN_STATUSES, "statut de backtest inconnu");
export const candleSource = (value: unknown): CandleSource =>
  oneOf(value, CANDLE_SOURCES, "source de données inconnue");
export const tradeSide = (value: unknown): TradeSide => oneOf(value, TRADE_SIDES, "sens inconnu");
export const exitReason = (value: unknown): ExitReason =>
  oneOf(value, EXIT_REASONS, "raison de sortie inconnue");
export const conditionKind = (value: unknown): ConditionKind =>
  oneOf(value, CONDITION_KINDS, "nature de condition inconnue");
export const operandUnit = (value: unknown): OperandUnit =>
  oneOf(value, OPERAND_UNITS, "unité de condition inconnue");
export const agentEventKind = (value: unknown): AgentEventKind =>
  oneOf(value, AGENT_EVENT_KINDS, "type d'événement inconnu");
export const agentFileKind = (value: unknown): AgentFileKind =>
  oneOf(value, AGENT_FILE_KINDS, "type de fichier inconnu");
export const pointStatus = (value: unknown): PointStatus =>
  oneOf(value, POINT_STATUSES, "statut d'élément inconnu");
export const turnStatus = (value: unknown): TurnStatus =>
  oneOf(value, TURN_STATUSES, "état du tour inconnu");
