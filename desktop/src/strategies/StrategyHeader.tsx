import type { ReactNode } from "react";
import { marketEntryOf } from "../foundation/markets/marketDirectory";
import { useMarketDirectory } from "../foundation/markets/useMarketDirectory";
import { Icon } from "../kit/icons";
import { Pill } from "../kit/Pill";
import { strategyTypeDescription, strategyTypeName } from "./strategyLabels";
import type { StrategyDetail, StrategySummary } from "./strategyRecords";
import { stateHelp, stateLabel, strategyState } from "./strategyState";

type Props = {
  name: string;
  summary: StrategySummary | undefined;
  detail: StrategyDetail | null;
  actions: ReactNode;
};

function factsOf(summary: StrategySummary): string {
  const state = strategyState(summary);
  const facts: string[] = [];
  if (summary.strategyType) facts.push(strategyTypeName[summary.strategyType]);
  if (summary.latestVersion > 0) {
    facts.push(`v${summary.latestVersion}, ${summary.status === "locked" ? "figée" : "brouillon"}`);
  }
  if (state === "backtested") facts.push(stateLabel(state, summary));
  if (state === "locked") facts.push("pas encore backtestée");
  if (summary.versionCount > 1) facts.push(`${summary.versionCount} versions`);
  const lines = [facts.join(" · ")];
  if (summary.strategyType) lines.push(strategyTypeDescription[summary.strategyType]);
  lines.push(stateHelp[state]);
  return lines.join("\n");
}

export function StrategyHeader({ name, summary, detail, actions }: Props) {
  const directory = useMarketDirectory();
  const market = detail?.market ?? summary?.market ?? "";
  const timeframe = detail?.timeframe ?? summary?.timeframe ?? "";
  return (
    <header className="strategy-header">
      <div className="strategy-header__title">
        <h2>{name}</h2>
        {market !== "" ? (
          <Pill
            text={`${marketEntryOf(directory, market).name} · ${timeframe}`}
            title={`${market} · bougies ${timeframe}`}
          />
        ) : null}
        {summary ? (
          <span className="strategy-header__info" title={factsOf(summary)}>
            <Icon name="info" title={factsOf(summary)} />
          </span>
        ) : null}
      </div>
      {actions}
    </header>
  );
}
