import { useEffect, useRef, useState } from "react";
import { useReducedMotion } from "./reducedMotion";

export const CHARS_PER_FRAME = 3;

/** Never cut between the two halves of a character outside the basic plane. */
function safeEnd(text: string, end: number): number {
  const code = text.charCodeAt(end - 1);
  return code >= 0xd800 && code <= 0xdbff ? end + 1 : end;
}

/**
 * How many characters of `text` to show: a few more each animation frame until all are shown,
 * all at once under reduced motion. A text that grows (a stream) goes on from where it was.
 */
export function useTypingReveal(text: string, charsPerFrame = CHARS_PER_FRAME): number {
  const reduced = useReducedMotion();
  const [shown, setShown] = useState(reduced ? text.length : 0);
  const previous = useRef(text);
  const shownRef = useRef(shown);

  useEffect(() => {
    const before = previous.current;
    previous.current = text;
    const show = (count: number) => {
      shownRef.current = count;
      setShown(count);
    };
    if (reduced) {
      show(text.length);
      return;
    }
    const kept = shownRef.current;
    let count = text.startsWith(before.slice(0, kept)) ? Math.min(kept, text.length) : 0;
    show(count);
    let frame = 0;
    const step = () => {
      count = Math.min(text.length, safeEnd(text, count + charsPerFrame));
      show(count);
      if (count < text.length) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [text, reduced, charsPerFrame]);

  return reduced ? text.length : Math.min(shown, text.length);
}
