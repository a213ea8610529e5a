import { useEffect, useState } from "react";

/** Milliseconds since `start` (epoch milliseconds), ticking every second; null without a start. */
export function useElapsed(start: number | null | undefined): number | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (start == null) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [start]);
  return start == null ? null : Math.max(0, now - start);
}
