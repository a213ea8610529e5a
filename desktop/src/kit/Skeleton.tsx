import { SunMark } from "./SunMark";
import "./skeleton.css";

const TEXT_WIDTHS = [100, 92, 78, 96, 84, 70];
const CELL_WIDTHS = [64, 48, 72, 40];

function Bar({ width, className = "" }: { width?: number; className?: string }) {
  return (
    <span
      className={`kit-skeleton__bar ${className}`}
      style={width === undefined ? undefined : { width: `${width}%` }}
    />
  );
}

/** Lines of placeholder text; the last of several lines is shorter. */
export function SkeletonText({ lines = 3 }: { lines?: number }) {
  return (
    <div className="kit-skeleton kit-skeleton--text" aria-hidden="true">
      {Array.from({ length: lines }, (_, index) => {
        const last = lines > 1 && index === lines - 1;
        // biome-ignore lint/suspicious/noArrayIndexKey: the lines are fixed placeholders
        return <Bar key={index} width={last ? 58 : TEXT_WIDTHS[index % TEXT_WIDTHS.length]} />;
      })}
    </div>
  );
}

/** A head row and rows of four cells. */
export function SkeletonTable({ rows = 4 }: { rows?: number }) {
  const row = (key: string, head: boolean) => (
    <div key={key} className={`kit-skeleton__row${head ? " is-head" : ""}`}>
      {CELL_WIDTHS.map((width) => (
        <span key={width} className="kit-skeleton__cell">
          <Bar width={width} />
        </span>
      ))}
    </div>
  );
  return (
    <div className="kit-skeleton kit-skeleton--table" aria-hidden="true">
      {row("head", true)}
      {Array.from({ length: rows }, (_, index) => row(`row-${index}`, false))}
    </div>
  );
}

export function SkeletonChart() {
  return (
    <div className="kit-skeleton kit-skeleton--chart" aria-hidden="true">
      <svg
        aria-hidden="true"
        viewBox="0 0 100 40"
        preserveAspectRatio="none"
        className="kit-skeleton__curve"
      >
        <path d="M0 30 C15 26 22 12 35 18 S58 30 70 16 S90 8 100 12" />
      </svg>
    </div>
  );
}

type BoxProps = { sun?: boolean };

function Box({ kind, sun = true }: BoxProps & { kind: "tile" | "card" }) {
  return (
    <div className={`kit-skeleton kit-skeleton--${kind}`} aria-hidden="true">
      {sun ? <SunMark state="moving" size={28} /> : null}
    </div>
  );
}

export function SkeletonTile(props: BoxProps) {
  return <Box kind="tile" {...props} />;
}

export function SkeletonCard(props: BoxProps) {
  return <Box kind="card" {...props} />;
}

export function SkeletonLine({ width = 100 }: { width?: number }) {
  return (
    <div className="kit-skeleton kit-skeleton--line" aria-hidden="true">
      <Bar width={width} />
    </div>
  );
}
