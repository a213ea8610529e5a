import { duration, remainingTime } from "./formats/duration";
import { frenchDigits } from "./formats/frenchText";
import { SunMark } from "./SunMark";
import { useElapsed } from "./useElapsed";
import "./progressPanel.css";

export type ProgressPanelProps = {
  title: string;
  phases?: readonly string[];
  /** The current phase, one of `phases` (or a free text when there are none). */
  phase?: string | null;
  step?: string | null;
  done?: number;
  total?: number;
  /** 0 to 1; when left out, done ÷ total. */
  share?: number | null;
  /** Epoch milliseconds. */
  startedAt?: number | null;
  /** Estimated milliseconds left. */
  remaining?: number | null;
  waiting?: string | null;
  note?: string | null;
};

const count = (n: number) => frenchDigits(String(Math.max(0, Math.trunc(n))), "");

/** The status line: what is happening, then the detail of where it stands. */
export function progressStatus({
  waiting,
  phase,
  step,
  done = 0,
  total = 0,
}: ProgressPanelProps): string {
  const head = waiting || phase || "Préparation";
  const detail: string[] = [];
  if (step) detail.push(step);
  if (total > 0) detail.push(`${count(done)} / ${count(total)}`);
  else if (done > 0) detail.push(count(done));
  return detail.length > 0 ? `${head} · ${detail.join(" · ")}` : head;
}

/** The bar's fill from 0 to 1, or null when the work's size is unknown. */
export function progressShare({ share, done = 0, total = 0 }: ProgressPanelProps): number | null {
  const raw = share ?? (total > 0 ? done / total : null);
  if (raw === null || Number.isNaN(raw)) return null;
  return Math.min(1, Math.max(0, raw));
}

export function ProgressPanel(props: ProgressPanelProps) {
  const { title, phases, phase, startedAt, remaining, note } = props;
  const share = progressShare(props);
  const elapsed = useElapsed(startedAt);
  const current = phases && phase ? phases.indexOf(phase) : -1;

  return (
    <section className="kit-progress" aria-label={title}>
      <div className="kit-progress__head">
        <SunMark state="filling" share={share ?? 0} size={36} />
        <h3 className="kit-progress__title">{title}</h3>
      </div>
      {phases && phases.length > 0 ? (
        <ol className="kit-progress__phases" aria-label="Étapes">
          {phases.map((name, index) => {
            const state =
              current < 0
                ? "next"
                : index < current
                  ? "done"
                  : index === current
                    ? "current"
                    : "next";
            return (
              <li
                key={name}
                className={`is-${state}`}
                aria-current={state === "current" ? "step" : undefined}
              >
                {name}
                {state === "done" ? <span className="visually-hidden"> : fait</span> : null}
              </li>
            );
          })}
        </ol>
      ) : null}
      <p className="kit-progress__status" role="status">
        {progressStatus(props)}
      </p>
      <div
        className={`kit-progress__bar${share === null ? " is-indeterminate" : ""}`}
        role="progressbar"
        aria-label={title}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={share === null ? undefined : Math.round(share * 100)}
      >
        <span style={share === null ? undefined : { width: `${Math.max(1.5, share * 100)}%` }} />
      </div>
      {elapsed !== null || remaining != null ? (
        <p className="kit-progress__times figure">
          {elapsed !== null ? <span>{duration(elapsed)}</span> : null}
          {remaining != null ? <span>reste {remainingTime(remaining)}</span> : null}
        </p>
      ) : null}
      {note ? <p className="kit-progress__note">{note}</p> : null}
    </section>
  );
}
