import { useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { wording } from "../../foundation/platform";
import { apiClient } from "../../foundation/service";
import { isPhoneShell } from "../../kit/phoneShell";
import { usePoll } from "../../kit/poller";
import { keptSelection, untenablePeriods } from "../copyView";
import { launchGhost, listGhosts } from "../ghostCalls";
import { checkForm, type FormValues, formFromSettings, loadForm, saveForm } from "../ghostForm";
import type { GhostRun, GhostRunSummary } from "../ghostRecords";
import { GhostForm } from "./GhostForm";
import { GhostRunList } from "./GhostRunList";
import { GhostRunPanel } from "./GhostRunPanel";

type Props = {
  address: string;
  name: string;
  coins: readonly string[];
  onLaunched: (address: string) => void;
};

function summaryOf(run: GhostRun): GhostRunSummary {
  return {
    id: run.id,
    address: run.address,
    createdAt: run.createdAt,
    state: run.state,
    settings: run.settings,
    traderReturnPct: null,
    copyReturnPct: null,
    error: null,
    impossible: [],
  };
}

export function GhostTab({ address, name, coins, onLaunched }: Props) {
  const [values, setValues] = useState<FormValues>(loadForm);
  const change = (next: FormValues) => {
    setValues(next);
    saveForm(next);
  };
  const checked = useMemo(() => checkForm(values), [values]);
  const list = usePoll(`ghost-list:${address}`, {
    read: (signal) => listGhosts(apiClient, address, signal),
    next: () => null,
  });
  const [runs, setRuns] = useState<readonly GhostRunSummary[] | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [openRun, setOpenRun] = useState<GhostRun | null>(null);
  const [launching, setLaunching] = useState(false);
  const [launchError, setLaunchError] = useState<string | null>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  const focusHeading = useRef(false);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a new wallet starts over
  useEffect(() => {
    setRuns(null);
    setSelected(null);
    setOpenRun(null);
  }, [address]);

  useEffect(() => {
    if (!list.value) return;
    const listed = list.value;
    setRuns(listed);
    setSelected((s) => keptSelection(listed, s));
  }, [list.value]);

  useEffect(() => {
    if (focusHeading.current && openRun?.id === selected) {
      focusHeading.current = false;
      heading.current?.focus();
    }
  }, [openRun, selected]);

  const untenable = untenablePeriods(runs ?? [], Date.now());
  const periodUntenable = untenable.has(values.periodDays);
  const canLaunch = checked.settings !== null && !launching && !periodUntenable;

  const launch = async () => {
    if (!checked.settings) return;
    setLaunching(true);
    setLaunchError(null);
    try {
      const run = await launchGhost(apiClient, address, checked.settings);
      setRuns((r) => [summaryOf(run), ...(r ?? [])]);
      setSelected(run.id);
      focusHeading.current = true;
      onLaunched(address);
      void list.refresh();
    } catch (e) {
      setLaunchError(`Le backtest fantôme n'a pas pu être lancé : ${errorText(e)}`);
    } finally {
      setLaunching(false);
    }
  };

  const phone = isPhoneShell();
  const firstProblem = Object.values(checked.problems)[0];
  const listError =
    list.error && (runs === null || runs.length === 0) ? errorText(list.error) : null;

  return (
    <div className={`copy-ghost${phone ? " copy-ghost--phone" : ""}`}>
      <div className="copy-ghost__run">
        {selected ? (
          <GhostRunPanel
            key={selected}
            id={selected}
            name={name}
            listedActive={
              runs?.some(
                (r) => r.id === selected && (r.state === "queued" || r.state === "running"),
              ) ?? false
            }
            heading={heading}
            onRead={setOpenRun}
            onEnded={() => void list.refresh()}
            onDeleted={() => {
              setRuns((r) => (r ?? []).filter((x) => x.id !== selected));
              setSelected(null);
              setOpenRun(null);
              void list.refresh();
            }}
          />
        ) : (
          <p className="copy-empty">
            Règle la copie à droite et lance un backtest fantôme, ou ouvre un backtest de la liste.
          </p>
        )}
      </div>
      <div className="copy-ghost__side">
        <GhostForm
          values={values}
          checked={checked}
          coins={coins}
          untenable={untenable}
          onChange={change}
          onReuse={openRun ? () => change(formFromSettings(openRun.settings)) : null}
        />
        <div className="copy-launch">
          <button
            type="button"
            className="kit-button kit-button--primary"
            disabled={!canLaunch}
            onClick={() => void launch()}
          >
            {launching ? "Lancement…" : "Lancer le fantôme"}
          </button>
          {phone && firstProblem ? <p className="copy-problem">{firstProblem}</p> : null}
          {periodUntenable ? (
            <p className="copy-problem">
              Cette période ne tient pas pour ce wallet : choisis-en une autre.
            </p>
          ) : null}
          {launchError ? (
            <p className="copy-problem" role="alert">
              {launchError}
            </p>
          ) : null}
        </div>
        <section className="copy-card" aria-labelledby="ghost-runs-title">
          <h2
            id="ghost-runs-title"
            title={`Gardés ${wording.inAccount}, du plus récent au plus ancien.`}
          >
            Backtests de ce wallet
          </h2>
          {listError ? (
            <p className="copy-problem">{listError}</p>
          ) : runs === null ? (
            <p>Lecture des backtests de {name}…</p>
          ) : runs.length === 0 ? (
            <p>Aucun pour {name} : règle la copie et lance le premier.</p>
          ) : (
            <GhostRunList runs={runs} selected={selected} onSelect={setSelected} />
          )}
        </section>
      </div>
    </div>
  );
}
