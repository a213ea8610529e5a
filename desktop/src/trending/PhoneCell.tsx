import { memo } from "react";
import type { CellFact } from "./longrun/phoneCells";

// One trader of a list as a phone cell: who, then the figure the sort is on and a few facts.

export const PhoneCell = memo(function PhoneCell({
  address,
  title,
  second,
  following = false,
  alerts = 0,
  main,
  sub = null,
  facts,
  note,
  selected = false,
  side,
  onOpen,
}: {
  address: string;
  title: string;
  second: string | null;
  following?: boolean;
  alerts?: number;
  main: CellFact | null;
  sub?: string | null;
  facts: readonly CellFact[];
  note: string | null;
  selected?: boolean;
  /** An action beside the cell (the full list's read). */
  side?: React.ReactNode;
  onOpen: (address: string) => void;
}) {
  return (
    <div className={`trending-cell${selected ? " trending-cell--selected" : ""}`}>
      <button
        type="button"
        className="trending-cell__open trending__open"
        data-address={address}
        aria-pressed={selected}
        onClick={() => onOpen(address)}
      >
        <span className="trending-cell__who">
          <strong>{title}</strong>
          {following ? <em> Suivi</em> : null}
          {alerts ? (
            <span className="trending-cell__alerts">
              {" "}
              · {alerts} alerte{alerts > 1 ? "s" : ""}
            </span>
          ) : null}
          {second ? <small>{second}</small> : null}
        </span>
        {main ? (
          <span className="trending-cell__main">
            <small>{main.label}</small>
            <strong>{main.value}</strong>
            {sub ? <small>{sub}</small> : null}
          </span>
        ) : null}
        {facts.length ? (
          <span className="trending-cell__facts">
            {facts.map((f) => (
              <span key={f.label}>
                {f.label} <strong>{f.value}</strong>
              </span>
            ))}
          </span>
        ) : null}
        {note ? <span className="trending-cell__note">{note}</span> : null}
      </button>
      {side ? <span className="trending-cell__side">{side}</span> : null}
    </div>
  );
});
