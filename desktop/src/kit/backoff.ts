import { useEffect, useRef } from "react";

/** Waits before each retry while a load keeps failing; the last one repeats. */
export const RETRY_DELAYS_MS: readonly number[] = [2000, 4000, 8000, 15000];

/** Once failures stop for this long, the next one starts again from the shortest wait. */
export const RETRY_RESET_MS = 20000;

/**
 * A retry action: when it answers a promise, the back-off waits for it to settle before it counts
 * the next wait, so a slow read is never cut short by the retry after it.
 */
export type RetryAction = () => unknown;

/**
 * The retry back-off without React: set the failing flag as loads fail and succeed, and it calls
 * the retry action after each wait while the flag stays set.
 */
export class RetryBackoff {
  private attempts = 0;
  private failing = false;
  private trying = false;
  private waitTimer: ReturnType<typeof setTimeout> | null = null;
  private resetTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly retry: RetryAction) {}

  setFailing(failing: boolean): void {
    if (failing === this.failing) return;
    this.failing = failing;
    if (failing) {
      this.clearReset();
      // A try under way schedules the next wait itself once it has its answer.
      if (!this.trying) this.scheduleWait();
    } else {
      this.clearWait();
      this.resetTimer = setTimeout(() => {
        this.resetTimer = null;
        this.attempts = 0;
      }, RETRY_RESET_MS);
    }
  }

  dispose(): void {
    this.failing = false;
    this.clearWait();
    this.clearReset();
  }

  private scheduleWait(): void {
    const delay = RETRY_DELAYS_MS[Math.min(this.attempts, RETRY_DELAYS_MS.length - 1)];
    this.waitTimer = setTimeout(() => {
      this.waitTimer = null;
      this.attempts += 1;
      this.trying = true;
      const settled = () => {
        this.trying = false;
        // A try that leaves the flag set has failed again, or still shows the failure.
        if (this.failing && this.waitTimer === null) this.scheduleWait();
      };
      const attempt = this.retry();
      if (isPromiseLike(attempt)) attempt.then(settled, settled);
      else settled();
    }, delay);
  }

  private clearWait(): void {
    if (this.waitTimer !== null) clearTimeout(this.waitTimer);
    this.waitTimer = null;
  }

  private clearReset(): void {
    if (this.resetTimer !== null) clearTimeout(this.resetTimer);
    this.resetTimer = null;
  }
}

function isPromiseLike(value: unknown): value is PromiseLike<unknown> {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as { then?: unknown }).then === "function"
  );
}

/** Retries while `failing` is set, with the shared waits. */
export function useRetryBackoff(failing: boolean, retry: RetryAction): void {
  const latest = useRef(retry);
  latest.current = retry;
  const backoff = useRef<RetryBackoff | null>(null);
  useEffect(() => {
    const created = new RetryBackoff(() => latest.current());
    backoff.current = created;
    return () => {
      created.dispose();
      backoff.current = null;
    };
  }, []);
  useEffect(() => {
    backoff.current?.setFailing(failing);
  }, [failing]);
}
