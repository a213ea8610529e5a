import { FoldableSection } from "../../kit/FoldableSection";
import { NBSP } from "../../kit/formats/frenchText";
import { fixed } from "../../kit/formats/numberFormats";
import { RuleLines } from "../RuleLines";
import type { RunResult } from "./runRecords";
import { timingSentence } from "./runTexts";
import { utcDay, utcDayTime } from "./utcTime";

type Props = { result: RunResult; description: readonly string[]; version: number };

const venue = { binance: "de Binance", hyperliquid: "d'Hyperliquid" } as const;
const fundingVenue = (source: string) =>
  source === "binance" ? "Binance" : source === "hyperliquid" ? "Hyperliquid" : source;
const range = (fromMs: number, toMs: number) => `du ${utcDay(fromMs)} au ${utcDay(toMs)}`;

export function candlesText(result: RunResult): string {
  const sources = result.sources
    .map((s) => `${s.interval} ${venue[s.source]} ${range(s.fromMs, s.toMs)} (${fixed(s.count)})`)
    .join(" ; ");
  const gaps = result.overlap
    .filter((o) => o.medianGapPct !== null)
    .map(
      (o) =>
        ` Sur la période commune aux deux sources, en ${o.interval}, les clôtures s'écartent de ${fixed(o.medianGapPct ?? 0, 4)}${NBSP}% en médiane.`,
    )
    .join("");
  return `${sources}.${gaps}`;
}

export function fundingText(result: RunResult): string {
  if (result.fundingSources.length === 0) return "aucun";
  return `${result.fundingSources
    .map((s) => `${fundingVenue(s.source)} ${range(s.fromMs, s.toMs)} (${fixed(s.count)})`)
    .join(" ; ")}.`;
}

export function historyText(missing: number): string {
  if (missing === 0) return "Aucune bougie manquante sur la période.";
  const head = missing === 1 ? "1 bougie manque" : `${fixed(missing)} bougies manquent`;
  return `${head} dans l'historique : elles ne sont pas inventées, et un signal sans bougie suivante n'entre pas.`;
}

/** Where the candles came from, what is missing or set aside, and how long it took. */
export function DataTab({ result, description, version }: Props) {
  const listedHoles = result.holes.reduce((sum, hole) => sum + hole.candles, 0);
  const holesTitle =
    (result.holes.length === 1 ? "Le trou" : `Les ${fixed(result.holes.length)} trous`) +
    (listedHoles < result.missingCandles ? " · les premiers" : "");
  return (
    <section className="run-data">
      <h3>Sources et calcul</h3>
      <dl className="run-data__facts">
        <dt>Bougies</dt>
        <dd>{candlesText(result)}</dd>
        <dt>Funding</dt>
        <dd>{fundingText(result)}</dd>
        <dt>Historique</dt>
        <dd>
          {historyText(result.missingCandles)}
          {result.holes.length > 0 ? (
            <FoldableSection title={holesTitle} defaultOpen={false} level={3}>
              <ul className="run-data__holes">
                {result.holes.map((hole) => (
                  <li key={hole.fromMs} className="figure">
                    du {utcDayTime(hole.fromMs)} au {utcDayTime(hole.toMs)} (UTC) ·{" "}
                    {fixed(hole.candles)} {hole.candles <= 1 ? "bougie" : "bougies"}
                  </li>
                ))}
              </ul>
            </FoldableSection>
          ) : null}
        </dd>
        {result.skipped.length > 0 ? (
          <>
            <dt>Signaux écartés</dt>
            <dd>
              {result.skipped.map(([reason, count]) => `${reason} (${fixed(count)})`).join(", ")}.
            </dd>
          </>
        ) : null}
        {result.notes.length > 0 ? (
          <>
            <dt>Notes du moteur</dt>
            <dd>
              {result.notes.map((note) => (
                <p key={note}>{note}</p>
              ))}
            </dd>
          </>
        ) : null}
        <dt>Calcul</dt>
        <dd>{timingSentence(result.timings)}</dd>
      </dl>
      <h3 title="Les règles de la version que ce backtest a rejouée, mot pour mot.">
        Règles rejouées · v{version}
      </h3>
      <RuleLines lines={description} />
    </section>
  );
}
