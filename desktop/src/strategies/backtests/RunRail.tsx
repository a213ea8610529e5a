import { useRef, useState } from "react";
import { wording } from "../../foundation/platform";
import { FloatingMenu, MenuItem } from "../../kit/FloatingMenu";
import { fixed } from "../../kit/formats/numberFormats";
import { Icon } from "../../kit/icons";
import { RunRow } from "./RunRow";
import type { RunSummary } from "./runRecords";
import { periodLabel, runState, runTime } from "./runTexts";
import { utcDay } from "./utcTime";

type Props = {
  runs: readonly RunSummary[];
  selectedId: string | null;
  shared: ReadonlySet<number>;
  onSelect: (runId: string) => void;
  onNew: () => void;
};

const railHelp = () =>
  `Chaque backtest de la stratégie, de toutes ses versions, du plus récent au plus ancien, gardés ${wording.inAccount}. Ses chiffres sont ceux de sa vérification, la partie qui le juge hors échantillon ; sans vérification, ceux de toute la période.`;

function RailHead({ onNew }: { onNew: () => void }) {
  return (
    <div className="run-rail__head">
      <h2 className="run-rail__title" title={railHelp()}>
        Backtests
      </h2>
      <button type="button" className="kit-link-button" onClick={onNew}>
        + Nouveau
      </button>
    </div>
  );
}

const keyTarget = (key: string, at: number, last: number): number | null =>
  key === "ArrowDown"
    ? Math.min(last, at + 1)
    : key === "ArrowUp"
      ? Math.max(0, at - 1)
      : key === "Home"
        ? 0
        : key === "End"
          ? last
          : null;

/** The runs beside the selected one; ↑, ↓, Home and End move through them. */
export function RunRail({ runs, selectedId, shared, onSelect, onNew }: Props) {
  const list = useRef<HTMLDivElement>(null);
  const move = (event: React.KeyboardEvent) => {
    const at = runs.findIndex((run) => run.runId === selectedId);
    const target = keyTarget(event.key, at, runs.length - 1);
    if (target === null) return;
    event.preventDefault();
    const run = runs[target];
    if (!run) return;
    onSelect(run.runId);
    list.current?.querySelector<HTMLElement>(`[data-run-row="${CSS.escape(run.runId)}"]`)?.focus();
  };
  return (
    <nav className="run-rail" aria-label="Backtests">
      <RailHead onNew={onNew} />
      <div
        ref={list}
        role="listbox"
        aria-label="Backtests"
        className="run-rail__list"
        onKeyDown={move}
      >
        {runs.map((run) => {
          const chosen = run.runId === selectedId;
          return (
            <div
              key={run.runId}
              role="option"
              aria-selected={chosen}
              tabIndex={chosen || (selectedId === null && run === runs[0]) ? 0 : -1}
              data-run-row={run.runId}
              className={`run-rail__item${chosen ? " is-selected" : ""}`}
              onClick={() => onSelect(run.runId)}
              onKeyDown={(event) => {
                if (event.key === "Enter" || event.key === " ") {
                  event.preventDefault();
                  onSelect(run.runId);
                }
              }}
            >
              <RunRow run={run} shared={shared} />
            </div>
          );
        })}
      </div>
    </nav>
  );
}

export function pickerText(run: RunSummary | undefined, count: number): string {
  if (!run) return `${fixed(count)} ${count <= 1 ? "backtest" : "backtests"}`;
  const state = runState(run);
  const time = runTime(run.createdAt, new Set());
  const base = `Backtest du ${utcDay(run.createdAt)} à ${time} · v${run.version} · ${periodLabel(run.request.years)}`;
  return state ? `${base} · ${state}` : base;
}

type PickerProps = Props & {
  shown: RunSummary | undefined;
  pickerRef: React.RefObject<HTMLButtonElement | null>;
};

/** On narrow screens: one button naming the selected run, opening the list as a pop-up. */
export function RunPicker({
  runs,
  selectedId,
  shared,
  onSelect,
  onNew,
  shown,
  pickerRef,
}: PickerProps) {
  const [open, setOpen] = useState(false);
  return (
    <div className="run-picker">
      <RailHead onNew={onNew} />
      <button
        ref={pickerRef}
        type="button"
        className="kit-button run-picker__button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span>{pickerText(shown, runs.length)}</span>
        <Icon name="chevron" />
      </button>
      {open ? (
        <FloatingMenu
          anchor={pickerRef}
          label="Backtests"
          onClose={() => setOpen(false)}
          className="run-picker__menu"
        >
          {runs.map((run) => (
            <MenuItem
              key={run.runId}
              role="menuitemradio"
              aria-checked={run.runId === selectedId}
              onClick={() => {
                onSelect(run.runId);
                setOpen(false);
                pickerRef.current?.focus();
              }}
            >
              <RunRow run={run} shared={shared} />
            </MenuItem>
          ))}
        </FloatingMenu>
      ) : null}
    </div>
  );
}
