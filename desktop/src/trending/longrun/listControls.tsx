import { useState } from "react";
import { isPhoneShell } from "../../kit/phoneShell";
import { SegmentedControl } from "../../kit/SegmentedControl";
import { Sheet } from "../../kit/Sheet";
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
  const [open, setOpen] = useState(false);
  if (isPhoneShell())
    return (
      <>
        <button type="button" className="trending-chip" onClick={() => setOpen(true)}>
          Source : {wordsOf(value).label}
        </button>
        {open ? (
          <Sheet title="Source" onClose={() => setOpen(false)} detent="medium">
            <fieldset className="trending-phone-sheet trending-phone-sheet__group">
              <legend className="visually-hidden">Source</legend>
              {TRADER_SOURCES.map((s) => (
                <label key={s}>
                  <input
                    type="radio"
                    name="longrun-source"
                    checked={value === s}
                    onChange={() => {
                      onChange(s);
                      setOpen(false);
                    }}
                  />
                  {wordsOf(s).label}
                </label>
              ))}
              <label title={BYBIT_HELP}>
                <input type="radio" name="longrun-source" disabled />
                Bybit indisponible
              </label>
              <small>{BYBIT_HELP}</small>
            </fieldset>
          </Sheet>
        ) : null}
      </>
    );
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
