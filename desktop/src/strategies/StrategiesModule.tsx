import { useCallback, useEffect, useRef, useState } from "react";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { PageBar } from "../foundation/frame/PageBar";
import { isPhoneShell } from "../kit/phoneShell";
import { useLibraryReads } from "./library/libraryReads";
import { StrategyLibrary } from "./library/StrategyLibrary";
import { LiveZone } from "./live/LiveZone";
import { useLiveOverview } from "./live/liveOverview";
import { ProfilesView } from "./profiles/ProfilesView";
import { StrategyPage } from "./StrategyPage";
import { scrollParent } from "./scrollParent";
import { isStrategyTab, type StrategyTab } from "./strategyTabs";
import "./strategies.css";

export interface TabRequest {
  readonly tab: StrategyTab;
  readonly sequence: number;
}

/** The library of strategies and, once one is opened, its page. */
export function StrategiesModule({ active, open, navigate, report }: ModuleProps) {
  const reads = useLibraryReads(active);
  const live = useLiveOverview(active);
  const [openId, setOpenId] = useState<string | null>(null);
  const [tabRequest, setTabRequest] = useState<TabRequest | null>(null);
  const [leftId, setLeftId] = useState<string | null>(null);
  const [oldProfiles, setOldProfiles] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const savedScroll = useRef(0);
  const handledSequence = useRef(0);

  const openStrategy = useCallback((strategyId: string) => {
    savedScroll.current = scrollParent(root.current)?.scrollTop ?? 0;
    setTabRequest(null);
    setOpenId(strategyId);
  }, []);

  const openLive = useCallback(
    (strategyId: string) => {
      openStrategy(strategyId);
      setTabRequest({ tab: "live", sequence: Date.now() });
    },
    [openStrategy],
  );

  const backToList = useCallback(() => {
    setLeftId(openId);
    setOpenId(null);
  }, [openId]);

  useEffect(() => {
    if (!open || open.sequence === handledSequence.current) return;
    handledSequence.current = open.sequence;
    const target = open.target === "" ? null : open.target;
    if (target !== null && openId === null) {
      savedScroll.current = scrollParent(root.current)?.scrollTop ?? 0;
    }
    setOpenId(target);
    setTabRequest(isStrategyTab(open.tab) ? { tab: open.tab, sequence: open.sequence } : null);
  }, [open, openId]);

  useEffect(() => {
    report(openId, openId !== null && handledSequence.current > 0);
  }, [openId, report]);

  // Back on the list: its scroll position and the row of the strategy just left.
  useEffect(() => {
    if (openId !== null || leftId === null) return;
    const scroller = scrollParent(root.current);
    if (scroller) scroller.scrollTop = savedScroll.current;
    const row = root.current?.querySelector<HTMLElement>(
      `[data-strategy-row="${CSS.escape(leftId)}"]`,
    );
    row?.focus({ preventScroll: true });
  }, [openId, leftId]);

  return (
    <div ref={root} className="strategies">
      {oldProfiles ? (
        // Kept while a strategy opened from elsewhere is shown, so an unsaved profile waits.
        <div hidden={openId !== null}>
          <ProfilesView
            active={active && openId === null}
            onBack={() => {
              setOldProfiles(false);
              reads.reload();
            }}
          />
        </div>
      ) : null}
      <div hidden={openId !== null || oldProfiles}>
        <StrategyLibrary
          onOldProfiles={() => setOldProfiles(true)}
          reads={reads}
          onOpen={openStrategy}
          onOpenMaker={(strategyId) => navigate("maker", strategyId ?? "")}
          liveZone={(search, summaries, directory) => (
            <LiveZone
              live={live}
              summaries={summaries}
              directory={directory}
              search={search}
              onOpen={openLive}
            />
          )}
          bar={(controls) =>
            isPhoneShell() ? (
              <div className="strategies-phone-head">{controls}</div>
            ) : (
              <PageBar
                label="Stratégies"
                start={<span className="strategies-eyebrow">En direct · backtests · règles</span>}
                end={controls}
              />
            )
          }
        />
      </div>
      {openId !== null ? (
        <StrategyPage
          key={openId}
          strategyId={openId}
          active={active}
          listed={reads.list.value?.find((summary) => summary.strategyId === openId)}
          tabRequest={tabRequest}
          onBack={backToList}
          onDeleted={() => {
            reads.reload();
            setLeftId(null);
            setOpenId(null);
          }}
          onRunsChanged={reads.reload}
          navigate={navigate}
          live={live}
        />
      ) : null}
    </div>
  );
}
