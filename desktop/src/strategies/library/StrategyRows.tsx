import { useState } from "react";
import { type DirectoryCopy, marketEntryOf } from "../../foundation/markets/marketDirectory";
import { dayMonth, dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import { Icon } from "../../kit/icons";
import { strategyTypeDescription, strategyTypeName } from "../strategyLabels";
import type { StrategySummary } from "../strategyRecords";
import { stateHelp, stateLabel, strategyState } from "../strategyState";
import { StrategyDeletion } from "./StrategyDeletion";

const TWIN_HELP =
  "Une autre stratégie porte ce nom : le moment de sa dernière activité les distingue.";

function activity(summary: StrategySummary): string {
  return `Dernière activité le ${dayMonthYear(summary.updatedAt)} à ${hourMinute(summary.updatedAt)}`;
}

function Name({ summary, twin }: { summary: StrategySummary; twin: boolean }) {
  return (
    <span className="strategies-row__name">
      {summary.name}
      {twin ? (
        <span className="strategies-row__twin" title={TWIN_HELP}>
          {dayMonth(summary.updatedAt)} {hourMinute(summary.updatedAt)}
        </span>
      ) : null}
    </span>
  );
}

type RowShellProps = {
  summary: StrategySummary;
  onDeleted: () => void;
  building: boolean;
  children: (confirming: boolean) => React.ReactNode;
};

/** A row with its bin button, which turns the row into its deletion confirmation. */
function RowShell({ summary, onDeleted, building, children }: RowShellProps) {
  const [confirming, setConfirming] = useState(false);
  if (confirming) {
    return (
      <li className="strategies-row is-confirming">
        <StrategyDeletion
          strategyId={summary.strategyId}
          name={summary.name}
          building={building}
          onDeleted={onDeleted}
          onCancel={() => setConfirming(false)}
        />
      </li>
    );
  }
  return (
    <li className="strategies-row">
      {children(confirming)}
      <button
        type="button"
        className="strategies-row__bin"
        aria-label={`Supprimer ${summary.name}`}
        title="Supprimer"
        onClick={() => setConfirming(true)}
      >
        <Icon name="trash" />
      </button>
    </li>
  );
}

type FinishedProps = {
  summary: StrategySummary;
  directory: DirectoryCopy | null;
  typed: boolean;
  twin: boolean;
  onOpen: (strategyId: string) => void;
  onDeleted: () => void;
};

export function FinishedRow({ summary, directory, typed, twin, onOpen, onDeleted }: FinishedProps) {
  const state = strategyState(summary);
  const market = marketEntryOf(directory, summary.market);
  return (
    <RowShell summary={summary} onDeleted={onDeleted} building={false}>
      {() => (
        <button
          type="button"
          className="strategies-row__open"
          data-strategy-row={summary.strategyId}
          title={activity(summary)}
          onClick={() => onOpen(summary.strategyId)}
        >
          <Name summary={summary} twin={twin} />
          <span className="strategies-row__facts">
            <span title={summary.market}>{market.name}</span>
            <span>{summary.timeframe}</span>
            {typed && summary.strategyType !== null ? (
              <span title={strategyTypeDescription[summary.strategyType]}>
                {strategyTypeName[summary.strategyType].toLocaleLowerCase("fr")}
              </span>
            ) : null}
            {state !== "draft" ? <span>v{summary.latestVersion}</span> : null}
            <span
              className={`strategies-state strategies-state--${state}`}
              title={stateHelp[state]}
            >
              {stateLabel(state, summary)}
            </span>
          </span>
        </button>
      )}
    </RowShell>
  );
}

type BuildingProps = {
  summary: StrategySummary;
  twin: boolean;
  onOpen: () => void;
  onDeleted: () => void;
};

export function BuildingRow({ summary, twin, onOpen, onDeleted }: BuildingProps) {
  return (
    <RowShell summary={summary} onDeleted={onDeleted} building>
      {() => (
        <button
          type="button"
          className="strategies-row__open"
          data-strategy-row={summary.strategyId}
          title={activity(summary)}
          onClick={onOpen}
        >
          <Name summary={summary} twin={twin} />
          <span className="strategies-row__facts">
            <span>dans Rododizud Azaze</span>
            <span>pas encore de version</span>
          </span>
        </button>
      )}
    </RowShell>
  );
}
