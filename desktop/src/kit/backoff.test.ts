import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RetryBackoff, useRetryBackoff } from "./backoff";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** The times, from the start, at which the retry action ran. */
function retryTimes(run: (backoff: RetryBackoff) => void): number[] {
  const start = Date.now();
  const times: number[] = [];
  run(new RetryBackoff(() => times.push(Date.now() - start)));
  return times;
}

describe("retry back-off", () => {
  it("waits 2000, 4000, 8000, then 15000 ms while the failure lasts", () => {
    const times = retryTimes((backoff) => {
      backoff.setFailing(true);
      vi.advanceTimersByTime(2000 + 4000 + 8000 + 15000 + 15000);
    });
    expect(times).toEqual([2000, 6000, 14000, 29000, 44000]);
  });

  it("keeps counting when each retry clears the flag and fails again", () => {
    const times: number[] = [];
    const start = Date.now();
    const backoff = new RetryBackoff(() => {
      times.push(Date.now() - start);
      backoff.setFailing(false);
      setTimeout(() => backoff.setFailing(true), 100);
    });
    backoff.setFailing(true);
    vi.advanceTimersByTime(2000 + 100 + 4000 + 100 + 8000);
    expect(times).toEqual([2000, 6100, 14200]);
  });

  it("waits for a slow try's answer before it counts the next wait", async () => {
    const starts: number[] = [];
    const start = Date.now();
    let open = 0;
    let overlapped = false;
    const backoff = new RetryBackoff(() => {
      starts.push(Date.now() - start);
      overlapped ||= open > 0;
      open += 1;
      // Slower than any wait: the service answers (with a failure) after 10 s.
      return new Promise<void>((resolve) =>
        setTimeout(() => {
          open -= 1;
          resolve();
        }, 10000),
      );
    });
    backoff.setFailing(true);
    await vi.advanceTimersByTimeAsync(2000 + 10000 + 4000 + 10000 + 8000 + 1);
    expect(starts).toEqual([2000, 16000, 34000]);
    expect(overlapped).toBe(false);

    // The answer clears the failure: nothing more is tried.
    backoff.setFailing(false);
    await vi.advanceTimersByTimeAsync(60000);
    expect(starts).toHaveLength(3);
    backoff.dispose();
  });

  it("starts again from 2000 ms after 20000 ms without a failure", () => {
    const retry = vi.fn();
    const counted = new RetryBackoff(retry);
    counted.setFailing(true);
    vi.advanceTimersByTime(2000 + 4000);
    expect(retry).toHaveBeenCalledTimes(2);
    counted.setFailing(false);
    vi.advanceTimersByTime(19999);
    counted.setFailing(true);
    vi.advanceTimersByTime(7999);
    expect(retry).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(1);
    expect(retry).toHaveBeenCalledTimes(3);

    counted.setFailing(false);
    vi.advanceTimersByTime(20000);
    counted.setFailing(true);
    vi.advanceTimersByTime(2000);
    expect(retry).toHaveBeenCalledTimes(4);
  });

  it("stops retrying once the flag clears, and for good when disposed", () => {
    const retry = vi.fn();
    const backoff = new RetryBackoff(retry);
    backoff.setFailing(true);
    vi.advanceTimersByTime(1999);
    backoff.setFailing(false);
    vi.advanceTimersByTime(60000);
    expect(retry).not.toHaveBeenCalled();
    backoff.setFailing(true);
    backoff.dispose();
    vi.advanceTimersByTime(60000);
    expect(retry).not.toHaveBeenCalled();
  });

  it("as a hook, follows the flag and stops on unmount", () => {
    const retry = vi.fn();
    const { rerender, unmount } = renderHook(({ failing }) => useRetryBackoff(failing, retry), {
      initialProps: { failing: false },
    });
    vi.advanceTimersByTime(10000);
    expect(retry).not.toHaveBeenCalled();
    rerender({ failing: true });
    vi.advanceTimersByTime(2000);
    expect(retry).toHaveBeenCalledTimes(1);
    unmount();
    vi.advanceTimersByTime(60000);
    expect(retry).toHaveBeenCalledTimes(1);
  });
});
