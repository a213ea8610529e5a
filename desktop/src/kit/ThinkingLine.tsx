import { duration } from "./formats/duration";
import { SunMark } from "./SunMark";
import { useElapsed } from "./useElapsed";
import "./thinkingLine.css";

type Props = {
  phase?: string | null;
  /** Epoch milliseconds. */
  startedAt: number;
  onStop?: () => void;
  stopLabel?: string;
  stopping?: boolean;
  compact?: boolean;
};

/** The line shown while the agent works: the sun, three dots, the phase and the time spent. */
export function ThinkingLine({
  phase,
  startedAt,
  onStop,
  stopLabel = "Arrêter",
  stopping = false,
  compact = false,
}: Props) {
  const elapsed = useElapsed(startedAt) ?? 0;
  return (
    <div className={`kit-thinking${compact ? " is-compact" : ""}`}>
      <SunMark state="moving" size={compact ? 16 : 20} />
      <span className="kit-thinking__dots" aria-hidden="true">
        <span />
        <span />
        <span />
      </span>
      <span className="kit-thinking__phase" role="status">
        {phase || "L'agent réfléchit…"}
      </span>
      <span className="kit-thinking__time figure">{duration(elapsed)}</span>
      {onStop ? (
        <button
          type="button"
          className="kit-button kit-button--quiet kit-thinking__stop"
          aria-disabled={stopping}
          onClick={() => {
            if (!stopping) onStop();
          }}
        >
          {stopping ? "Arrêt demandé…" : stopLabel}
        </button>
      ) : null}
    </div>
  );
}
