import { SegmentedControl } from "../../kit/SegmentedControl";
import { TRADER_SOURCES, type TraderSource } from "../traderRecords";
import { BYBIT_HELP, wordsOf } from "./platformWords";

// Controls both long-run lists share: the source, a number field, the "show more" button.

export function SourceControl({
  value,
  onChange,
}: {
  value: TraderSource;
  onChange: (source: TraderSource) => void;
}) {
  return (
    <div className="longrun-source">
      <SegmentedControl<TraderSource>
        label="Source"
        options={TRADER_SOURCES.map((s) => ({ value: s, label: wordsOf(s).label }))}
        value={value}
        onChange={onChange}
      />
      <button type="button" disabled title={BYBIT_HELP}>
        Bybit indisponible
      </button>
    </div>
  );
}

/** A number of at least 0, or empty for none. */
export function NumberField({
  label,
  value,
  unit,
  step,
  onChange,
  help,
}: {
  label: string;
  value: number | null;
  unit?: string;
  step?: number;
  onChange: (value: number | null) => void;
  help?: string;
}) {
  return (
    <label className="longrun-number" title={help}>
      {label}
      <input
        type="number"
        min={0}
        step={step ?? "any"}
        value={value ?? ""}
        placeholder="—"
        onChange={(e) => {
          const raw = e.target.value.trim();
          const n = Number(raw.replace(",", "."));
          onChange(raw === "" || !Number.isFinite(n) || n < 0 ? null : n);
        }}
      />
      {unit ? <span>{unit}</span> : null}
    </label>
  );
}

export const PAGE = 100;

/** Shown at the bottom of a list before its first answer; the answer's own replaces it. */
export const DEFAULT_DISCLAIMER =
  "Performances passées : aucune garantie de résultats futurs. Ni conseil en investissement, ni recommandation de copier un trader.";

export function MoreButton({
  shown,
  total,
  onMore,
}: {
  shown: number;
  total: number;
  onMore: () => void;
}) {
  const rest = total - shown;
  if (rest <= 0) return null;
  return (
    <button type="button" className="longrun-more" onClick={onMore}>
      Afficher {Math.min(PAGE, rest).toLocaleString("fr-FR")} de plus (
      {rest.toLocaleString("fr-FR")} restants)
    </button>
  );
}
