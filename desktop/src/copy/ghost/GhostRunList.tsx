import { useState } from "react";
import { dollars } from "../../kit/formats/numberFormats";
import { isPhoneShell } from "../../kit/phoneShell";
import { StatusDot } from "../../kit/StatusDot";
import { dateTimeText } from "../../trending";
import { PERIOD_LABELS } from "../ghostForm";
import type { GhostRunSummary } from "../ghostRecords";
import { returnText, returnTone } from "../results/resultFormats";

type Props = {
  runs: readonly GhostRunSummary[];
  selected: string | null;
  onSelect: (id: string) => void;
};

const plain = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 2 });

function Return({ value }: { value: number | null }) {
  const tone = returnTone(value);
  return <span className={tone ? `copy-tone--${tone}` : undefined}>{returnText(value)}</span>;
}

const PHONE_RUNS = 5;

export function GhostRunList({ runs, selected, onSelect }: Props) {
  const phone = isPhoneShell();
  const [allShown, setAllShown] = useState(false);
  const shown = phone && !allShown ? runs.slice(0, PHONE_RUNS) : runs;
  const rest = runs.length - shown.length;
  return (
    <>
      <ul className="copy-runs">
        {shown.map((r) => {
          const s = r.settings;
          return (
            <li key={r.id}>
              <button
                type="button"
                aria-current={r.id === selected ? "true" : undefined}
                className={r.id === selected ? "is-selected" : undefined}
                onClick={() => onSelect(r.id)}
              >
                <span className="copy-runs__date">{dateTimeText(r.createdAt)}</span>
                <span className="copy-runs__settings">
                  {PERIOD_LABELS[s.periodDays]} · {dollars(s.capital)} · ×
                  {plain.format(s.maxLeverage)} · {plain.format(s.delayS)}
                  {"\u00a0"}s
                </span>
                {r.state === "done" ? (
                  <span className="copy-runs__returns">
                    trader <Return value={r.traderReturnPct} /> · copie{" "}
                    <Return value={r.copyReturnPct} />
                  </span>
                ) : (
                  <span className="copy-runs__state">
                    {r.state === "running" ? <StatusDot state="on" /> : null}
                    {r.state === "running"
                      ? "en cours"
                      : r.state === "queued"
                        ? "en file"
                        : "échec"}
                  </span>
                )}
                {r.state === "failed" && r.error ? (
                  <span className="copy-runs__error">{r.error}</span>
                ) : null}
              </button>
            </li>
          );
        })}
      </ul>
      {rest > 0 ? (
        <button type="button" className="kit-link-button" onClick={() => setAllShown(true)}>
          {rest === 1 ? "Afficher l'autre" : `Afficher les ${rest} autres`}
        </button>
      ) : null}
    </>
  );
}
