import "./pill.css";

export type PillTone = "neutral" | "sun" | "up" | "down" | "warn" | "info";

type Props = { tone?: PillTone; text: string; title?: string; truncate?: boolean };

/** A short label; a truncated pill keeps its full text as tooltip. */
export function Pill({ tone = "neutral", text, title, truncate = false }: Props) {
  const tooltip = title ?? (truncate ? text : undefined);
  return (
    <span
      className={`kit-pill kit-pill--${tone}${truncate ? " is-truncated" : ""}`}
      title={tooltip}
    >
      {text}
    </span>
  );
}
