import { useEffect, useRef, useState } from "react";
import { useReducedMotion } from "./reducedMotion";

export const CHARS_PER_FRAME = 3;

/** A long text types faster, so that any text is whole within about this long. */
export const TYPING_MAX_MS = 2500;
const FRAME_MS = 1000 / 60;

/** Never cut between the two halves of a character outside the basic plane. */
function safeEnd(text: string, end: number): number {
  const code = text.charCodeAt(end - 1);
  return code >= 0xd800 && code <= 0xdbff ? end + 1 : end;
}

/**
 * Characters to add per 60th of a second: the base speed for a short text, faster for a long one
 * so that what is left is shown within `TYPING_MAX_MS`.
 */
export function typingStep(remaining: number, charsPerFrame = CHARS_PER_FRAME): number {
  return Math.max(charsPerFrame, Math.ceil(remaining / (TYPING_MAX_MS / FRAME_MS)));
}

/**
 * How many characters of `text` to show: a few more each animation frame until all are shown
 * (more on a slow display, by the time the frame took), all at once under reduced motion. A text
 * that grows (a stream) goes on from where it was.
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
    const perFrame = typingStep(text.length - count, charsPerFrame);
    let last: number | null = null;
    const step = (now: number) => {
      const frames = last === null ? 1 : Math.max(1, Math.round((now - last) / FRAME_MS));
      last = now;
      count = Math.min(text.length, safeEnd(text, count + perFrame * frames));
      show(count);
      if (count < text.length) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [text, reduced, charsPerFrame]);

  return reduced ? text.length : Math.min(shown, text.length);
}
