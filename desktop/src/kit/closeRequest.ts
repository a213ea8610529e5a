import { useCallback, useEffect, useRef, useState } from "react";
import { prefersReducedMotion } from "./reducedMotion";

/** After the close handler ran, a layer still shown this much later was kept by its owner. */
const KEPT_AFTER_MS = 250;

type Options = {
  onClose: () => void;
  canClose?: () => boolean;
  /** The longest the leaving animation may take before the close handler runs anyway. */
  fallbackMs: number;
};

/**
 * The closing sequence shared by dialogs and sheets: ask `canClose`, play the leaving animation,
 * call `onClose` at its end (or after `fallbackMs`), and become usable again if the owner kept us.
 */
export function useCloseRequest({ onClose, canClose, fallbackMs }: Options) {
  const [closing, setClosing] = useState(false);
  const closingRef = useRef(false);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const latest = useRef({ onClose, canClose });
  latest.current = { onClose, canClose };

  const clearTimers = useCallback(() => {
    for (const timer of timers.current) clearTimeout(timer);
    timers.current = [];
  }, []);
  useEffect(() => clearTimers, [clearTimers]);

  const finish = useCallback(() => {
    if (!closingRef.current) return;
    clearTimers();
    latest.current.onClose();
    timers.current.push(
      setTimeout(() => {
        closingRef.current = false;
        setClosing(false);
      }, KEPT_AFTER_MS),
    );
  }, [clearTimers]);

  /** Asks to close; answers false when the owner's test refused it. */
  const request = useCallback((): boolean => {
    if (closingRef.current) return true;
    const test = latest.current.canClose;
    if (test && !test()) return false;
    closingRef.current = true;
    setClosing(true);
    if (prefersReducedMotion()) {
      queueMicrotask(finish);
    } else {
      timers.current.push(setTimeout(finish, fallbackMs));
    }
    return true;
  }, [fallbackMs, finish]);

  const onAnimationEnd = useCallback(
    (event: React.AnimationEvent | React.TransitionEvent) => {
      if (event.target === event.currentTarget && closingRef.current) finish();
    },
    [finish],
  );

  return { closing, request, onAnimationEnd, isClosing: () => closingRef.current };
}
