import type {
  AgentFileKind,
  ExitReason,
  PointStatus,
  StrategyType,
  TradeSide,
} from "./strategyEnums";

export const strategyTypeName: Record<StrategyType, string> = {
  systematic: "Systématique",
  hybrid: "Hybride",
  discretionary: "Discrétionnaire",
};

export const strategyTypeDescription: Record<StrategyType, string> = {
  systematic: "Toutes les conditions sont chiffrées.",
  hybrid: "Des conditions chiffrées et des conditions de jugement, que tu as confirmées.",
  discretionary: "Aucun déclencheur chiffré : l'entrée relève du jugement.",
};

export const pointStatusLabel: Record<PointStatus, string> = {
  to_ask: "à demander",
  asked: "question posée",
  translated: "traduit",
  judgment: "jugement (confirmé)",
  default: "valeur par défaut acceptée",
  not_supported: "pas encore exprimable",
  set_aside: "écarté par le trader",
};

export type PointGroup = "pending" | "settled" | "aside";

export const pointStatusGroup: Record<PointStatus, PointGroup> = {
  to_ask: "pending",
  asked: "pending",
  translated: "settled",
  judgment: "settled",
  default: "settled",
  not_supported: "aside",
  set_aside: "aside",
};

export const fileKindLabel: Record<AgentFileKind, string> = {
  pdf: "PDF",
  image: "Image",
  text: "Texte",
};

export const exitReasonLong: Record<ExitReason, string> = {
  stop: "stop touché",
  target: "objectif atteint",
  exit_rule: "règle de sortie",
  time: "durée maximale",
  end: "fin de la période",
};

export const exitReasonShort: Record<ExitReason, string> = {
  stop: "stop",
  target: "objectif",
  exit_rule: "règle de sortie",
  time: "durée maximale",
  end: "fin de la période",
};

export const sideLabel: Record<TradeSide, string> = { long: "Achat", short: "Vente" };

const operatorLabels: Record<string, string> = {
  ">": ">",
  ">=": "≥",
  "<": "<",
  "<=": "≤",
  crosses_above: "croise au-dessus de",
  crosses_below: "croise en dessous de",
};

/** The operator of a numeric condition in words; an operator we do not know is shown as it comes. */
export function operatorLabel(op: string): string {
  return Object.hasOwn(operatorLabels, op) ? (operatorLabels[op] as string) : op;
}
