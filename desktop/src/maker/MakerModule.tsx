import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import type { OpenRequest } from "../foundation/frame/navigation";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { Icon } from "../kit/icons";
import { Notice } from "../kit/Notice";
import { usePoll } from "../kit/poller";
import { SkeletonText } from "../kit/Skeleton";
import { listStrategies, type StrategySummary } from "../strategies";
import { useRefuseStrayDrops } from "./fileDrop";
import type { ComposerSeed } from "./firstMessage";
import { MakerHome } from "./MakerHome";
import { StrategySwitcher } from "./StrategySwitcher";
import { initialSheetOpen, isNarrow, storeSheetOpen } from "./sheetPreference";
import { Workshop } from "./Workshop";
import "./maker.css";

function useNarrow(): boolean {
  const [narrow, setNarrow] = useState(() => isNarrow(window.innerWidth));
  useEffect(() => {
    const follow = () => setNarrow(isNarrow(window.innerWidth));
    window.addEventListener("resize", follow);
    return () => window.removeEventListener("resize", follow);
  }, []);
  return narrow;
}

/** Where a strategy is written with the agent: the home, or one strategy's workshop. */
export function MakerModule({ active, open, navigate, report }: ModuleProps) {
  useRefuseStrayDrops();
  const list = usePoll("maker-strategies", {
    read: (signal) => listStrategies(apiClient, signal),
    next: () => null,
    enabled: active,
  });
  const [selected, setSelected] = useState<string | null>(null);
  const [created, setCreated] = useState<StrategySummary | null>(null);
  const [seed, setSeed] = useState<{ strategyId: string; seed: ComposerSeed } | null>(null);
  const [warning, setWarning] = useState<string | null>(null);
  const [homeRequest, setHomeRequest] = useState<OpenRequest | null>(null);
  const [sheetOpen, setSheetOpen] = useState(() => initialSheetOpen(window.innerWidth));
  const narrow = useNarrow();
  const toggle = useRef<HTMLButtonElement>(null);
  const handled = useRef(0);
  const awaitingCheck = useRef<{ target: string | null; listAt: unknown } | null>(null);

  // A strategy just created may not be in the list read before it.
  const summaries =
    list.value === undefined
      ? undefined
      : created && !list.value.some((s) => s.strategyId === created.strategyId)
        ? [created, ...list.value]
        : list.value;
  const current = summaries?.find((s) => s.strategyId === selected);

  const refreshList = list.refresh;
  useEffect(() => {
    if (!open || open.sequence === handled.current) return;
    handled.current = open.sequence;
    const target = open.target === "" ? null : open.target;
    setSelected(target);
    setWarning(null);
    awaitingCheck.current = { target, listAt: list.value };
    if (target === null) setHomeRequest(open);
    refreshList();
  }, [open, refreshList, list.value]);

  // After the list read that follows a request, a target not in it is said so; a strategy that
  // left the list is no longer shown.
  useEffect(() => {
    if (list.value === undefined || list.reading) return;
    const awaiting = awaitingCheck.current;
    // The answer to the request's own read decides, not the list read before it.
    if (awaiting !== null && awaiting.listAt === list.value && awaiting.listAt !== undefined)
      return;
    if (created && list.value.some((s) => s.strategyId === created.strategyId)) setCreated(null);
    if (selected === null || summaries?.some((s) => s.strategyId === selected)) {
      awaitingCheck.current = null;
      return;
    }
    if (awaiting?.target === selected) {
      setWarning(`Cette stratégie est introuvable ${platform.wording.inAccount}.`);
    }
    awaitingCheck.current = null;
    setSelected(null);
  }, [list.value, list.reading, selected, created, summaries]);

  useEffect(() => {
    report(selected, selected !== null && handled.current > 0);
  }, [selected, report]);

  const setSheet = useCallback((next: boolean) => {
    setSheetOpen(next);
    if (!isNarrow(window.innerWidth)) storeSheetOpen(next);
    if (!next && document.activeElement?.closest(".maker-sheet")) toggle.current?.focus();
  }, []);
  const foldSheet = useCallback(() => setSheet(false), [setSheet]);
  const openSheet = useCallback(() => setSheet(true), [setSheet]);

  const openStrategy = (strategyId: string) => {
    setWarning(null);
    setSelected(strategyId);
  };

  const controls =
    selected !== null ? (
      <div className="maker-bar">
        <StrategySwitcher
          summaries={summaries}
          current={current}
          onOpen={openStrategy}
          onHome={() => setSelected(null)}
        />
        <div className="maker-bar__end">
          {current && current.latestVersion > 0 ? (
            <button
              type="button"
              className="kit-button kit-button--quiet"
              onClick={() => navigate("strategies", current.strategyId)}
            >
              Voir dans Stratégies
            </button>
          ) : null}
          <button
            ref={toggle}
            type="button"
            className="kit-button kit-button--quiet"
            aria-pressed={sheetOpen}
            title={
              sheetOpen ? "Replier la fiche de la stratégie" : "Déplier la fiche de la stratégie"
            }
            onClick={() => setSheet(!sheetOpen)}
          >
            <Icon name="sheet" size={16} /> Fiche
          </button>
        </div>
      </div>
    ) : null;

  return (
    <div className="maker">
      {controls}
      {warning !== null ? <Notice tone="warn">{warning}</Notice> : null}
      {list.error !== null ? <Notice tone="error">{errorText(list.error)}</Notice> : null}
      {selected === null ? (
        <MakerHome
          active={active}
          list={list}
          prefill={homeRequest}
          onCreated={(summary, left) => {
            setCreated(summary);
            setSeed(left ? { strategyId: summary.strategyId, seed: left } : null);
            setSelected(summary.strategyId);
            refreshList();
          }}
          onOpen={openStrategy}
          navigate={navigate}
        />
      ) : summaries === undefined ? (
        <div className="maker-workshop">
          <div className="maker-conversation">
            <p className="maker-quiet">Chargement de la stratégie…</p>
            <SkeletonText lines={6} />
          </div>
        </div>
      ) : (
        <Workshop
          key={selected}
          strategyId={selected}
          summary={current}
          seed={seed?.strategyId === selected ? seed.seed : null}
          active={active}
          sheetOpen={sheetOpen}
          narrow={narrow}
          onFoldSheet={foldSheet}
          onOpenSheet={openSheet}
          onListChanged={refreshList}
          navigate={navigate}
        />
      )}
    </div>
  );
}

export default MakerModule;
