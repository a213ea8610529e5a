import { useEffect, useRef } from "react";
import { isPhoneShell } from "../kit/phoneShell";
import { scrollIntoStrip } from "../kit/stripScroll";
import { STRATEGY_TABS, type StrategyTab, strategyTabLabel } from "./strategyTabs";

type Props = {
  tab: StrategyTab;
  onChoose: (tab: StrategyTab) => void;
  panelId: string;
  running: boolean;
  backtestRunning: boolean;
};

/** The five tabs; the arrows move between them (wrapping), Home and End go to the ends. */
export function StrategyTabBar({ tab, onChoose, panelId, running, backtestRunning }: Props) {
  const list = useRef<HTMLDivElement>(null);
  // On the phone the strip scrolls sideways: the chosen tab is brought into view.
  useEffect(() => {
    const chosen = list.current?.querySelector<HTMLElement>(`#strategy-tab-${tab}`);
    if (chosen && isPhoneShell()) scrollIntoStrip(chosen);
  }, [tab]);
  const move = (event: React.KeyboardEvent) => {
    const index = STRATEGY_TABS.indexOf(tab);
    const last = STRATEGY_TABS.length - 1;
    const target =
      event.key === "ArrowRight"
        ? index === last
          ? 0
          : index + 1
        : event.key === "ArrowLeft"
          ? index === 0
            ? last
            : index - 1
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? last
              : null;
    if (target === null) return;
    event.preventDefault();
    const next = STRATEGY_TABS[target] as StrategyTab;
    onChoose(next);
    list.current?.querySelector<HTMLElement>(`#strategy-tab-${next}`)?.focus();
  };
  return (
    <div
      ref={list}
      role="tablist"
      aria-label="Vues de la stratégie"
      className="strategy-tabs"
      onKeyDown={move}
    >
      {STRATEGY_TABS.map((id) => (
        <button
          key={id}
          id={`strategy-tab-${id}`}
          type="button"
          role="tab"
          aria-selected={id === tab}
          aria-controls={panelId}
          tabIndex={id === tab ? 0 : -1}
          className={`strategy-tabs__tab${id === tab ? " is-selected" : ""}`}
          onClick={() => onChoose(id)}
        >
          {strategyTabLabel[id]}
          {id === "live" && running ? (
            <span className="strategy-tabs__dot" title="en cours">
              <span className="visually-hidden">en cours</span>
            </span>
          ) : null}
          {id === "backtests" && backtestRunning ? (
            <span className="strategy-tabs__badge">en cours</span>
          ) : null}
        </button>
      ))}
    </div>
  );
}
