import { useEffect, useState } from "react";

const delaySeconds = 60;

/** Whole seconds left before a new code may be asked, counted from the time the last one was sent. */
export function useResendDelay(sentAt: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (sentAt === 0) return;
    setNow(Date.now());
    const timer = setInterval(() => {
      const current = Date.now();
      setNow(current);
      if (current - sentAt > (delaySeconds + 1) * 1000) clearInterval(timer);
    }, 1000);
    return () => clearInterval(timer);
  }, [sentAt]);
  if (sentAt === 0) return 0;
  return Math.max(0, Math.min(delaySeconds, delaySeconds - Math.floor((now - sentAt) / 1000)));
}
