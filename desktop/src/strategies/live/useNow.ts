import { useEffect, useState } from "react";

/**
 * The time, ticking every `everyMs` while `active`, and once more `afterMs` past `jumpAt` so a
 * text that depends on a passed instant moves at once.
 */
export function useNow(
  active: boolean,
  everyMs: number,
  jumpAt: number | null = null,
  afterMs = 50,
) {
  const [now, setNow] = useState(() => Date.now());
  // biome-ignore lint/correctness/useExhaustiveDependencies: each tick arms the next one
  useEffect(() => {
    if (!active) return;
    const current = Date.now();
    setNow(current);
    const untilJump = jumpAt === null ? Number.POSITIVE_INFINITY : jumpAt - current + afterMs;
    const wait = Math.max(0, Math.min(everyMs, untilJump > 0 ? untilJump : everyMs));
    const timer = setTimeout(() => setNow(Date.now()), wait);
    return () => clearTimeout(timer);
  }, [active, everyMs, jumpAt, afterMs, now]);
  return now;
}
