import { useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { DeleteConfirm } from "../../kit/DeleteConfirm";
import { Loader } from "../../kit/Loader";
import { Notice } from "../../kit/Notice";
import { KeptJournals } from "../replay/keptJournals";
import type { StrategyDetail } from "../strategyRecords";
import { BacktestForm } from "./BacktestForm";
import { type FormValues, newFormValues, normaliseCapital, relaunchValues } from "./backtestForm";
import { RunFailedView } from "./RunFailedView";
import { RunProgressView } from "./RunProgressView";
import { RunPicker, RunRail } from "./RunRail";
import { type ResultTab, RunResultView } from "./RunResultView";
import type { RunSummary } from "./runRecords";
import { minutesShared, runTime, settingsText } from "./runTexts";
import { useBacktestRuns } from "./useBacktestRuns";
import { useNarrow } from "./useNarrow";
import { utcDay } from "./utcTime";
import "./backtests.css";

type Props = {
  detail: StrategyDetail;
  active: boolean;
  /** A launch, a run's end or a deletion: the strategy and the library are read again. */
  onChanged: () => void;
  onOpenLive: () => void;
};

/** The strategy's backtests: launch one, follow the running ones, read the finished ones. */
export function BacktestsTab({ detail, active, onChanged, onOpenLive }: Props) {
  const runsState = useBacktestRuns(detail, active, onChanged);
  // The two replay journals used last, handed back when their replay opens again.
  const [journals] = useState(() => new KeptJournals());
  const { runs, selected } = runsState;
  const [formOpen, setFormOpen] = useState(false);
  const [values, setValues] = useState<FormValues>(() => newFormValues(detail));
  const [formError, setFormError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [subTab, setSubTab] = useState<ResultTab>("summary");
  const narrow = useNarrow();
  const root = useRef<HTMLDivElement>(null);
  const picker = useRef<HTMLButtonElement>(null);
  const focusRun = useRef<string | null>(null);
  const shared = useMemo(() => minutesShared(runs), [runs]);

  const showForm = runs.length === 0 || formOpen;
  const versionRunning = runs.some(
    (run) => run.version === detail.version && run.status === "running",
  );

  useEffect(() => {
    const runId = focusRun.current;
    if (runId === null || showForm) return;
    focusRun.current = null;
    if (narrow) picker.current?.focus();
    else root.current?.querySelector<HTMLElement>(`[data-run-row="${CSS.escape(runId)}"]`)?.focus();
  });

  const openForm = (next: FormValues) => {
    setValues(next);
    setFormError(null);
    setFormOpen(true);
  };

  const launch = async () => {
    const capital = normaliseCapital(values.capitalText);
    setValues({ ...values, capitalText: String(capital) });
    setSending(true);
    setFormError(null);
    try {
      const run = await runsState.launch({
        years: values.years,
        capital,
        verificationPct: values.verificationPct,
      });
      focusRun.current = run.runId;
      setFormOpen(false);
      setSubTab("summary");
    } catch (error) {
      setFormError(errorText(error));
    } finally {
      setSending(false);
    }
  };

  const form = (
    <BacktestForm
      detail={detail}
      values={values}
      onChange={setValues}
      error={formError}
      sending={sending}
      running={versionRunning}
      onLaunch={launch}
      onCancel={runs.length > 0 ? () => setFormOpen(false) : null}
    />
  );
  if (runs.length === 0) return <div className="backtests backtests--alone">{form}</div>;

  const select = (runId: string) => {
    runsState.select(runId);
    setFormOpen(false);
  };
  const listProps = {
    runs,
    selectedId: showForm ? null : (selected?.runId ?? null),
    shared,
    onSelect: select,
    onNew: () => openForm(newFormValues(detail)),
  };

  return (
    <div ref={root} className={`backtests${narrow ? " is-narrow" : ""}`}>
      {narrow ? (
        <RunPicker {...listProps} shown={showForm ? undefined : selected} pickerRef={picker} />
      ) : (
        <RunRail {...listProps} />
      )}
      <div className="backtests__main">
        {showForm ? (
          form
        ) : selected ? (
          <SelectedRun
            key={selected.runId}
            run={selected}
            shared={shared}
            active={active}
            journals={journals}
            detail={detail}
            state={runsState}
            subTab={subTab}
            onSubTab={setSubTab}
            onRelaunch={() => openForm(relaunchValues(detail, selected))}
            onOpenLive={onOpenLive}
          />
        ) : null}
      </div>
    </div>
  );
}

type SelectedProps = {
  run: RunSummary;
  shared: ReadonlySet<number>;
  active: boolean;
  journals: KeptJournals;
  detail: StrategyDetail;
  state: ReturnType<typeof useBacktestRuns>;
  subTab: ResultTab;
  onSubTab: (tab: ResultTab) => void;
  onRelaunch: () => void;
  onOpenLive: () => void;
};

function SelectedRun({
  run,
  shared,
  active,
  journals,
  detail,
  state,
  subTab,
  onSubTab,
  onRelaunch,
  onOpenLive,
}: SelectedProps) {
  if (run.status === "running") return <RunProgressView run={run} shared={shared} />;
  const { reading, readError, deletion } = state;
  let body: React.ReactNode;
  if (run.status === "failed" || (reading && reading.status !== "running" && !reading.result)) {
    body = <RunFailedView run={run} shared={shared} onRelaunch={onRelaunch} />;
  } else if (reading?.result && reading.status !== "running") {
    const latest = run.version === detail.version;
    const type = reading.result.strategyType ?? (latest ? detail.strategyType : null);
    body = (
      <RunResultView
        run={reading}
        result={reading.result}
        type={type}
        canGoLive={latest && detail.status === "locked" && detail.strategyType === "systematic"}
        shared={shared}
        tab={subTab}
        onTab={onSubTab}
        onRelaunch={onRelaunch}
        onLive={onOpenLive}
        strategyId={detail.strategyId}
        active={active}
        journals={journals}
      />
    );
  } else if (readError) {
    return (
      <Notice tone="error">
        {errorText(readError)}{" "}
        <button type="button" className="kit-link-button" onClick={state.retryRead}>
          Réessayer
        </button>
      </Notice>
    );
  } else {
    return <Loader label="Chargement du backtest…" />;
  }
  const mine = deletion?.runId === run.runId ? deletion : null;
  return (
    <>
      {body}
      <div className="backtests__delete">
        <DeleteConfirm
          label="Supprimer ce backtest"
          busy={mine?.busy ?? false}
          problem={mine?.problem ?? null}
          onConfirm={() => {
            journals.forget(run.runId);
            state.remove(run.runId);
          }}
          onCancel={state.cancelDeletion}
        >
          <p>
            Supprimer le backtest du {utcDay(run.createdAt)} à {runTime(run.createdAt, new Set())} (
            {settingsText(run)}) ? Il est effacé pour de bon : tu pourras le relancer.
          </p>
        </DeleteConfirm>
      </div>
    </>
  );
}
