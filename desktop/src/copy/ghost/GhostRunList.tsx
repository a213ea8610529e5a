import { dollars } from "../../kit/formats/numberFormats";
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

export function GhostRunList({ runs, selected, onSelect }: Props) {
  return (
    <ul className="copy-runs">
      {runs.map((r) => {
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
                  {r.state === "running" ? "en cours" : r.state === "queued" ? "en file" : "échec"}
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
  );
}
