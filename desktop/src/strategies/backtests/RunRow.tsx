import { NBSP } from "../../kit/formats/frenchText";
import { figureTone, signed } from "../../kit/formats/numberFormats";
import type { RunSummary } from "./runRecords";
import { figureParts, rText, runState, runTime, settingsText, tradesWord } from "./runTexts";
import { utcDay } from "./utcTime";

export const toneClass = (value: number | null, decimals: number) => {
  const tone = figureTone(value, decimals);
  return tone ? `is-${tone}` : undefined;
};

/** What a run's row says: when, its state, its settings and its figures. */
export function RunRow({ run, shared }: { run: RunSummary; shared: ReadonlySet<number> }) {
  const state = runState(run);
  const figures = figureParts(run);
  return (
    <span className="run-row">
      <span className="run-row__when">
        <span className="figure">
          {utcDay(run.createdAt)} · {runTime(run.createdAt, shared)}
        </span>
        {state ? <span className={`run-row__state is-${run.status}`}>{state}</span> : null}
      </span>
      <span className="run-row__settings">{settingsText(run)}</span>
      <span className="run-row__figures">
        {"text" in figures ? (
          figures.text
        ) : (
          <>
            <span className={`figure ${toneClass(figures.returnPct, 2) ?? ""}`}>
              {signed(figures.returnPct, 2)}
              {NBSP}%
            </span>
            {" · "}
            <span className={`figure ${toneClass(figures.expectancyR, 2) ?? ""}`}>
              {rText(figures.expectancyR)}
            </span>
            {" · "}
            {tradesWord(figures.trades)}
            {figures.whole ? " · toute la période" : null}
          </>
        )}
      </span>
    </span>
  );
}
