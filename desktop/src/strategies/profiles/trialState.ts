import type { Decision, Trial } from "./profileRecords";

export const TRIAL_POLL_MS = 3000;

/** A trial is read again while its AI runs and it is not revealed. */
export function trialNext(trial: Trial | null): number | null {
  return trial?.aiRunning && !trial.revealed ? TRIAL_POLL_MS : null;
}

export function emptyDecision(): Decision {
  return {
    entry: "none",
    stopPrice: null,
    targetPrice: null,
    exitLong: false,
    exitShort: false,
    rulesCited: [],
    justification: "",
  };
}

/** The trader's answer from the form's texts; a price left empty is none, a French comma is read. */
export function decisionFrom(form: {
  entry: Decision["entry"];
  stop: string;
  target: string;
  exitLong: boolean;
  exitShort: boolean;
  rulesCited: string[];
  justification: string;
}): Decision | string {
  const price = (text: string) => {
    const t = text.trim().replace(",", ".");
    if (t === "") return null;
    const n = Number(t);
    return Number.isFinite(n) && n > 0 ? n : Number.NaN;
  };
  const stopPrice = price(form.stop);
  const targetPrice = price(form.target);
  if (Number.isNaN(stopPrice) || Number.isNaN(targetPrice)) return "Un prix positif, ou rien.";
  if (form.entry !== "none" && stopPrice === null) return "Une entrée demande un stop.";
  return {
    entry: form.entry,
    stopPrice,
    targetPrice,
    exitLong: form.exitLong,
    exitShort: form.exitShort,
    rulesCited: form.rulesCited,
    justification: form.justification.trim(),
  };
}
