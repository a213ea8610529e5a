import { useCallback, useEffect, useMemo, useRef } from "react";

/** The longest a leaving animation may hold an element before it goes anyway. */
export const LEAVE_FALLBACK_MS = 400;

/**
 * Runs `done` once, at the end of the element's leaving animation or after `fallbackMs`,
 * whichever comes first. Returns the starter and the animation-end handler to attach.
 */
export function useLeaving(done: () => void, fallbackMs = LEAVE_FALLBACK_MS) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pending = useRef(false);
  const doneRef = useRef(done);
  doneRef.current = done;

  const finish = useCallback(() => {
    if (!pending.current) return;
    pending.current = false;
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    doneRef.current();
  }, []);

  const start = useCallback(() => {
    if (pending.current) return;
    pending.current = true;
    timer.current = setTimeout(finish, fallbackMs);
  }, [finish, fallbackMs]);

  const cancel = useCallback(() => {
    pending.current = false;
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  useEffect(() => cancel, [cancel]);

  const onAnimationEnd = useCallback(
    (event: React.AnimationEvent) => {
      if (event.target === event.currentTarget) finish();
    },
    [finish],
  );
  return useMemo(() => ({ start, cancel, onAnimationEnd }), [start, cancel, onAnimationEnd]);
}
