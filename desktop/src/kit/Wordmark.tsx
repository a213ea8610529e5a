import { type ButtonHTMLAttributes, useState } from "react";
import { SunMark } from "./SunMark";
import "./wordmark.css";

type Props = { moving?: boolean; winking?: boolean; onWinkEnd?: () => void; className?: string };

/** The product name in the sun colour followed by the sun mark, announced as "Tavro". */
export function Wordmark({ moving, winking, onWinkEnd, className }: Props) {
  return (
    <span
      className={`kit-wordmark${className ? ` ${className}` : ""}`}
      role="img"
      aria-label="Tavro"
      onAnimationEnd={onWinkEnd}
    >
      <span className="kit-wordmark__name" aria-hidden="true">
        Tavro
      </span>
      <SunMark state={moving ? "moving" : "still"} size="1.25em" winking={winking} />
    </span>
  );
}

/** The brand button: the wordmark, whose sun winks once when a mouse pointer comes in. */
export function BrandButton(props: ButtonHTMLAttributes<HTMLButtonElement>) {
  const [winking, setWinking] = useState(false);
  return (
    <button
      type="button"
      {...props}
      className={`kit-brand${props.className ? ` ${props.className}` : ""}`}
      onPointerEnter={(event) => {
        if (event.pointerType === "mouse") setWinking(true);
        props.onPointerEnter?.(event);
      }}
    >
      <Wordmark winking={winking} onWinkEnd={() => setWinking(false)} />
    </button>
  );
}
