import "./sunMark.css";

const ARCH = "M8 45 A24 24 0 0 1 56 45";
const HALF_DISC = "M20 45 A12 12 0 0 1 44 45 Z";

type Props = {
  /** `moving` wherever something loads; `filling` shows `share` (0 to 1) as progress. */
  state?: "still" | "moving" | "filling";
  share?: number;
  size?: number | string;
  winking?: boolean;
  className?: string;
};

/** The sun mark: an orange arch, a sun-coloured ray along it and an ember half-disc. */
export function SunMark({ state = "still", share = 0, size = 24, winking, className }: Props) {
  const filled = Math.min(1, Math.max(0, share)) * 500;
  const dash = state === "filling" ? `${filled} 500` : "100 400";
  return (
    <svg
      className={`kit-sun kit-sun--${state}${winking ? " is-winking" : ""}${className ? ` ${className}` : ""}`}
      viewBox="0 0 64 64"
      width={size}
      height={size}
      aria-hidden="true"
      focusable="false"
    >
      <path d={ARCH} fill="none" stroke="#FF9F1C" strokeWidth={10.08} strokeLinecap="round" />
      <path
        className="kit-sun__ray"
        d={ARCH}
        pathLength={500}
        fill="none"
        stroke="#FFD166"
        strokeWidth={3.36}
        strokeLinecap="round"
        strokeDasharray={dash}
        strokeOpacity={state === "filling" && filled === 0 ? 0 : 1}
      />
      <path className="kit-sun__disc" d={HALF_DISC} fill="#E85D04" />
    </svg>
  );
}
