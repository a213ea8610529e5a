import { useEffect, useState } from "react";
import { errorText } from "../foundation/errorText";
import type { Navigate } from "../foundation/frame/navigation";
import { StrategyJournalTab } from "../journal/views";
import { Icon } from "../kit/icons";
import { Notice } from "../kit/Notice";
import { SkeletonCard } from "../kit/Skeleton";
import { BacktestsTab } from "./backtests/BacktestsTab";
import { FilesTab } from "./files/FilesTab";
import { StrategyDeletion } from "./library/StrategyDeletion";
import { LiveTab } from "./live/LiveTab";
import type { LiveOverviewState } from "./live/liveOverview";
import { RulesTab } from "./RulesTab";
import type { TabRequest } from "./StrategiesModule";
import { StrategyHeader } from "./StrategyHeader";
import { StrategyTabBar } from "./StrategyTabBar";
import { useStrategyReads } from "./strategyReads";
import type { StrategySummary } from "./strategyRecords";
import { summaryFromDetail } from "./strategyState";
import {
  fallbackTab,
  readTabChoices,
  type StrategyTab,
  startingTab,
  storeTabChoice,
} from "./strategyTabs";
import { TabPlaceholder } from "./TabPlaceholder";

type Props = {
  strategyId: string;
  active: boolean;
  listed: StrategySummary | undefined;
  tabRequest: TabRequest | null;
  onBack: () => void;
  onDeleted: () => void;
  /** Its backtests changed: the library's state labels are read again. */
  onRunsChanged?: () => void;
  navigate: Navigate;
  /** The module's one live overview poller. */
  live?: LiveOverviewState;
};

export function StrategyPage({
  strategyId,
  active,
  listed,
  tabRequest,
  onBack,
  onDeleted,
  onRunsChanged,
  navigate,
  live,
}: Props) {
  const listedEmpty = listed?.status === "empty";
  const { strategy, conversation } = useStrategyReads(strategyId, active, listedEmpty);
  const found = strategy.value?.kind === "found" ? strategy.value.detail : null;
  const missing = strategy.value?.kind === "missing";
  // A strategy read with no version yet is still under construction.
  const empty =
    listedEmpty || (found !== null && found.version === 0 && found.versions.length === 0);
  const summary = found ? summaryFromDetail(found, listed) : listed;

  const [stored] = useState(() => readTabChoices().get(strategyId) ?? null);
  // The tab the user picked, or that a request named; until then the page follows its facts.
  const [picked, setPicked] = useState<StrategyTab | null>(tabRequest?.tab ?? null);
  const [fileRequest, setFileRequest] = useState<{ fileId: string; page: number | null } | null>(
    null,
  );
  const [confirming, setConfirming] = useState(false);

  useEffect(() => {
    if (tabRequest) setPicked(tabRequest.tab);
  }, [tabRequest]);

  // The fallback counts once, when it first becomes known: a backtest finishing on this page
  // must not carry the user off to another tab.
  const fallbackNow = found && !empty ? fallbackTab(found) : null;
  const [firstFallback, setFirstFallback] = useState<StrategyTab | null>(null);
  useEffect(() => {
    if (fallbackNow !== null && firstFallback === null) setFirstFallback(fallbackNow);
  }, [fallbackNow, firstFallback]);
  const fallback = firstFallback ?? fallbackNow;
  // A strategy running live opens on its live tab, and the tab says so.
  const liveRunning = live?.overview?.running.some((run) => run.strategyId === strategyId) ?? false;
  const tab = startingTab({ requested: picked, running: liveRunning, stored, fallback });

  const choose = (next: StrategyTab) => {
    setPicked(next);
    storeTabChoice(strategyId, next);
  };

  const name = found?.name ?? listed?.name ?? "Stratégie";
  const openMaker = () => navigate("maker", strategyId);

  return (
    <article className="strategy-page" aria-label={name}>
      <button type="button" className="kit-link-button strategy-page__back" onClick={onBack}>
        <Icon name="arrow" className="strategy-page__back-arrow" /> Toutes les stratégies
      </button>
      <StrategyHeader
        name={name}
        summary={summary}
        detail={found}
        actions={
          missing && !empty ? null : (
            <div className="strategy-page__actions">
              {empty ? null : (
                <button type="button" className="kit-button" onClick={openMaker}>
                  <Icon name="sparkles" /> Modifier avec l'agent
                </button>
              )}
              <button
                type="button"
                className="kit-button"
                title="Mettre cette stratégie à la corbeille, 30 jours"
                onClick={() => setConfirming(true)}
              >
                <Icon name="trash" /> Supprimer
              </button>
            </div>
          )
        }
      />
      {confirming ? (
        <StrategyDeletion
          strategyId={strategyId}
          name={name}
          building={empty}
          onDeleted={onDeleted}
          onCancel={() => setConfirming(false)}
        />
      ) : null}
      {empty ? (
        <section className="strategy-page__empty">
          <h2>Pas encore de version</h2>
          <p>
            Cette stratégie se construit encore dans Rododizud Azaze : elle arrive ici quand tu en
            valides une première version.
          </p>
          <button type="button" className="kit-button kit-button--primary" onClick={openMaker}>
            Continuer avec l'agent
          </button>
        </section>
      ) : missing ? (
        <Notice tone="warn">Cette stratégie n'est pas dans ta bibliothèque.</Notice>
      ) : found === null ? (
        strategy.error !== null ? (
          <Notice tone="error">
            {errorText(strategy.error)}{" "}
            <button type="button" className="kit-link-button" onClick={strategy.refresh}>
              Réessayer
            </button>
          </Notice>
        ) : (
          <div className="strategy-page__loading" role="status">
            <span>Chargement de la stratégie…</span>
            <SkeletonCard />
          </div>
        )
      ) : (
        <>
          <StrategyTabBar
            tab={tab}
            onChoose={choose}
            panelId={`strategy-panel-${strategyId}`}
            running={liveRunning}
            backtestRunning={found.runs.some((run) => run.status === "running")}
          />
          <div
            id={`strategy-panel-${strategyId}`}
            role="tabpanel"
            aria-labelledby={`strategy-tab-${tab}`}
            className="strategy-page__panel"
          >
            {tab === "rules" ? (
              <RulesTab
                detail={found}
                conversation={conversation}
                onOpenFile={(fileId, page) => {
                  setFileRequest({ fileId, page });
                  choose("files");
                }}
              />
            ) : tab === "files" ? (
              <FilesTab
                strategyId={strategyId}
                conversation={conversation}
                request={fileRequest}
                onOpenMaker={openMaker}
              />
            ) : tab === "backtests" ? (
              <BacktestsTab
                detail={found}
                active={active}
                onChanged={() => {
                  strategy.refresh();
                  onRunsChanged?.();
                }}
                onOpenLive={() => choose("live")}
              />
            ) : tab === "journal" ? (
              <StrategyJournalTab
                strategyId={strategyId}
                name={found.name}
                onOpenJournal={(target) => navigate("journal", target)}
              />
            ) : tab === "live" && live ? (
              <LiveTab
                detail={found}
                live={live}
                active={active}
                onOpenBacktests={() => choose("backtests")}
                onOpenRules={() => choose("rules")}
                onOpenLibrary={onBack}
                onOpenConnectors={() => navigate("connectors")}
              />
            ) : (
              <TabPlaceholder tab={tab} />
            )}
          </div>
        </>
      )}
    </article>
  );
}
