import { NBSP } from "../kit/formats/frenchText";
import { fixed } from "../kit/formats/numberFormats";
import type { Spend, SpendFigures } from "./spendRecords";

const smallCost = new Intl.NumberFormat("fr-FR", { maximumSignificantDigits: 2 });

/** "0 $", "12,50 $", and below a cent two significant digits: "0,004 $". */
export function costText(usd: number): string {
  if (usd === 0) return `0${NBSP}$`;
  if (Math.abs(usd) >= 0.01) return `${fixed(usd, 2)}${NBSP}$`;
  return `${smallCost.format(usd)}${NBSP}$`;
}

/** "1 appel", "1 234 appels". */
export function callsText(calls: number): string {
  return `${fixed(calls)} appel${calls > 1 ? "s" : ""}`;
}

const monthName = new Intl.DateTimeFormat("fr-FR", {
  month: "long",
  year: "numeric",
  timeZone: "UTC",
});

function monthStart(month: string): Date | null {
  const match = /^(\d{4})-(\d{2})$/u.exec(month);
  if (!match) return null;
  return new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, 1));
}

/** "janvier 2026"; a text that is not a month is shown as it came. */
export function monthText(month: string): string {
  const start = monthStart(month);
  return start ? monthName.format(start) : month;
}

/** The month before, in UTC: "2026-01" gives "2025-12". */
export function previousMonth(month: string): string {
  const start = monthStart(month);
  if (!start) return month;
  start.setUTCMonth(start.getUTCMonth() - 1);
  return `${start.getUTCFullYear()}-${String(start.getUTCMonth() + 1).padStart(2, "0")}`;
}

const NO_CALLS: SpendFigures = { costUsd: 0, calls: 0, failures: 0 };

/** A month's figures; a month without calls counts zero. */
export function monthFigures(spend: Spend, month: string): SpendFigures {
  return spend.months.find((m) => m.month === month) ?? NO_CALLS;
}

/** " · 2 lignes illisibles, non comptées", empty when every line was read. */
export function unreadableText(count: number): string {
  if (count <= 0) return "";
  return count > 1
    ? ` · ${fixed(count)} lignes illisibles, non comptées`
    : ` · ${fixed(count)} ligne illisible, non comptée`;
}

const taskLabels: Readonly<Record<string, string>> = {
  agent: "Agent de Rododizud Azaze",
  daily_summary: "Résumé de l'Analyse du jour",
  "routine-summary": "Résumés des routines",
  "avis-backtest-fantome": "Avis sur un backtest fantôme",
  "candidats-strategie-miroir": "Règles candidates d'une stratégie miroir",
  "fiche-trader-en-vogue": "Fiches des traders en vogue",
  explain_trade: "« Expliquer ce trade » d'un backtest",
  "journal-agent": "Agent du Journal",
  "journal-document": "Documents lus pour l'import du Journal",
  "journal-mapping": "Import d'un fichier dans le Journal",
  trial: "Épreuve d'un profil (ancien modèle)",
  backtest: "Backtest assisté par l'IA (ancien modèle)",
  questions: "Questions sur un profil (ancien modèle)",
  rules: "Règles d'un profil (ancien modèle)",
  triggers: "Déclencheurs d'un profil (ancien modèle)",
  unknown: "Appels sans tâche nommée",
};

/** The label of a use in the spend table; a task not listed shows its raw name. */
export function taskLabel(task: string): string {
  return Object.hasOwn(taskLabels, task) ? (taskLabels[task] as string) : task;
}
