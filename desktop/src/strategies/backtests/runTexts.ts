import { NBSP } from "../../kit/formats/frenchText";
import { fixed, periodInYears, signed } from "../../kit/formats/numberFormats";
import type { Report, RunResult, RunSummary } from "./runRecords";
import { utcDay, utcTime } from "./utcTime";

const plainNumber = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 2 });
const seconds = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 1 });

export const periodLabel = (years: number) => periodInYears(years);

/** A share in per cent as the settings read it: "33 %". */
export const percentText = (pct: number) => `${plainNumber.format(pct)}${NBSP}%`;

/** Without decimals when whole, else with 2. */
export const capitalText = (capital: number) => fixed(capital, Number.isInteger(capital) ? 0 : 2);

export const verificationText = (pct: number) =>
  pct === 0 ? "sans vérification" : `vérification ${percentText(pct)}`;

/** "v2 · 2 ans · vérification 33 %" */
export function settingsText(run: Pick<RunSummary, "version" | "request">): string {
  const { years, verificationPct } = run.request;
  return `v${run.version} · ${periodLabel(years)} · ${verificationText(verificationPct)}`;
}

/** Runs created within one minute of each other are told apart by their seconds. */
export function minutesShared(runs: readonly Pick<RunSummary, "createdAt">[]): Set<number> {
  const seen = new Map<number, number>();
  for (const run of runs) {
    const minute = Math.floor(run.createdAt / 60000);
    seen.set(minute, (seen.get(minute) ?? 0) + 1);
  }
  return new Set([...seen].filter(([, count]) => count > 1).map(([minute]) => minute));
}

export function runTime(createdAt: number, shared: ReadonlySet<number>): string {
  return utcTime(createdAt, shared.has(Math.floor(createdAt / 60000)));
}

/** The figures that stand for a run: its verification's, else the whole period's, else none. */
export function runFigures(
  run: Pick<RunSummary, "overall" | "verification">,
): { report: Report; whole: boolean } | null {
  if (run.verification) return { report: run.verification, whole: false };
  if (run.overall) return { report: run.overall, whole: true };
  return null;
}

export function runState(run: Pick<RunSummary, "status" | "progress">): string | null {
  if (run.status === "failed") return "interrompu";
  if (run.status !== "running") return null;
  const share = run.progress?.share;
  return share == null ? "en cours" : `en cours · ${Math.round(share * 100)}${NBSP}%`;
}

export const NOT_DONE = "Le backtest n'a pas abouti.";

export const tradesWord = (n: number) => `${fixed(n)} ${n <= 1 ? "trade" : "trades"}`;

export const rText = (r: number | null) => (r === null ? "–" : `${signed(r, 2)}${NBSP}R`);

/** The row's figures line, as parts so that the signed ones can be coloured. */
export function figureParts(
  run: Pick<RunSummary, "status" | "progress" | "error" | "overall" | "verification">,
):
  | { text: string }
  | { returnPct: number; expectancyR: number | null; trades: number; whole: boolean } {
  if (run.status === "running") return { text: run.progress?.phase || "En attente" };
  if (run.status === "failed") return { text: run.error || NOT_DONE };
  const figures = runFigures(run);
  if (!figures) return { text: "terminé" };
  const { report, whole } = figures;
  return {
    returnPct: report.returnPct,
    expectancyR: report.expectancyR,
    trades: report.trades,
    whole,
  };
}

const secondsText = (ms: number) => `${seconds.format(ms / 1000)}${NBSP}s`;

/** How long the engine took, in its own words. */
export function timingSentence(timings: RunResult["timings"]): string {
  const fill = timings.fillMs >= 1000 ? `, complété en ${secondsText(timings.fillMs)}` : "";
  return `Rejoué en ${secondsText(timings.replayMs)}, historique lu en ${secondsText(timings.readMs)}${fill}. Moteur seul, aucun appel à l'IA.`;
}

export const launchedText = (createdAt: number, shared: ReadonlySet<number>) =>
  `lancé le ${utcDay(createdAt)} à ${runTime(createdAt, shared)}`;

export const spanText = (startMs: number, endMs: number) =>
  `du ${utcDay(startMs)} au ${utcDay(endMs)}`;
