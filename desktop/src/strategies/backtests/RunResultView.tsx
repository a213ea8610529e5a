import { useState } from "react";
import { fixed } from "../../kit/formats/numberFormats";
import { Icon } from "../../kit/icons";
import { Notice } from "../../kit/Notice";
import { SegmentedControl } from "../../kit/SegmentedControl";
import type { KeptJournals } from "../replay/keptJournals";
import { ReplayView } from "../replay/ReplayView";
import type { StrategyType } from "../strategyEnums";
import { DataTab } from "./DataTab";
import { judgmentsText } from "./reportTexts";
import type { Run, RunResult } from "./runRecords";
import { capitalText, launchedText, periodLabel, spanText, timingSentence } from "./runTexts";
import { SummaryTab } from "./SummaryTab";
import { TradesTable } from "./TradesTable";

export type ResultTab = "summary" | "trades" | "replay" | "data";

const tabs: readonly { value: ResultTab; label: string }[] = [
  { value: "summary", label: "Résumé" },
  { value: "trades", label: "Trades" },
  { value: "replay", label: "Replay" },
  { value: "data", label: "Données" },
];

type Props = {
  run: Run;
  result: RunResult;
  type: StrategyType | null;
  /** This run's version is the latest, locked and systematic. */
  canGoLive: boolean;
  shared: ReadonlySet<number>;
  tab: ResultTab;
  onTab: (tab: ResultTab) => void;
  onRelaunch: () => void;
  onLive: () => void;
  strategyId: string;
  /** The tab is the active view. */
  active: boolean;
  journals: KeptJournals;
};

function typeNotice(type: StrategyType | null, ignored: number | null): string | null {
  if (type === "hybrid")
    return `Version hybride : en attendant le juge IA, le moteur a rejoué la partie chiffrée seule et laissé de côté ${judgmentsText(ignored)}. Ce résultat mesure les règles chiffrées, pas ta méthode entière.`;
  if (type === "discretionary")
    return `Version discrétionnaire : son entrée relève du jugement, que le moteur ne rejoue pas encore ; il a laissé de côté ${judgmentsText(ignored)}. En attendant le juge IA, le moteur seul ne prend aucune entrée sans condition chiffrée.`;
  return null;
}

/** A finished run: what it measured, its trades, its replay and its sources. */
export function RunResultView({
  run,
  result,
  type,
  canGoLive,
  shared,
  tab,
  onTab,
  onRelaunch,
  onLive,
  strategyId,
  active,
  journals,
}: Props) {
  // The replay is built the first time it is opened, then kept.
  const [replayOpened, setReplayOpened] = useState(tab === "replay");
  const [replayTrade, setReplayTrade] = useState<number | null>(null);
  const open = (next: ResultTab) => {
    if (next === "replay") setReplayOpened(true);
    onTab(next);
  };
  const notice = typeNotice(type, result.judgmentsIgnored);
  return (
    <section className="run-result" aria-labelledby={`result-${run.runId}`}>
      <header className="run-result__head">
        <h2 id={`result-${run.runId}`}>
          Backtest · {periodLabel(run.request.years)} · {spanText(result.startMs, result.endMs)} ·
          une mesure du passé
        </h2>
        <p className="run-settings" title={timingSentence(result.timings)}>
          v{run.version} · {fixed(result.candles)} bougies · capital fictif{" "}
          {capitalText(result.capital)} USDC · {launchedText(run.createdAt, shared)}
        </p>
        <div className="run-result__actions">
          <button type="button" className="kit-button" onClick={() => open("replay")}>
            <Icon name="play" /> Rejouer
          </button>
          <button type="button" className="kit-button" onClick={onRelaunch}>
            Relancer avec ces réglages
          </button>
          {canGoLive ? (
            <button
              type="button"
              className="kit-button"
              title="L'onglet « En direct » de la stratégie : la même version, sur un compte fictif à elle ou ton compte démo, sans argent réel."
              onClick={onLive}
            >
              En direct →
            </button>
          ) : null}
        </div>
      </header>
      {notice ? <Notice tone="info">{notice}</Notice> : null}
      <div className="run-result__tabs">
        <SegmentedControl label="Le résultat" options={tabs} value={tab} onChange={open} />
      </div>
      {tab === "summary" ? <SummaryTab result={result} type={type} /> : null}
      {tab === "trades" ? (
        <TradesTable
          result={result}
          type={type}
          onReplay={(n) => {
            setReplayTrade(n);
            open("replay");
          }}
        />
      ) : null}
      {replayOpened ? (
        <section className="run-replay" hidden={tab !== "replay"}>
          <ReplayView
            key={replayTrade ?? "start"}
            strategyId={strategyId}
            runId={run.runId}
            trade={replayTrade}
            active={active && tab === "replay"}
            journals={journals}
          />
        </section>
      ) : null}
      {tab === "data" ? (
        <DataTab result={result} description={run.description} version={run.version} />
      ) : null}
    </section>
  );
}
