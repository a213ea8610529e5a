import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/apiError";
import { Poller, type PollState, usePoll } from "./poller";

interface Run {
  readonly status: "running" | "done";
  readonly step: number;
}

const furtherAlong = (next: Run, current: Run) =>
  current.status !== "done" && next.step >= current.step;

/** A read that answers after `ms` with the next scripted record. */
function scripted(records: (Run | Error)[], ms = 0) {
  const signals: AbortSignal[] = [];
  const read = vi.fn(
    (signal: AbortSignal) =>
      new Promise<Run>((resolve, reject) => {
        signals.push(signal);
        const record = records.shift() ?? new Error("script ran out");
        signal.addEventListener("abort", () => reject(new DOMException("", "AbortError")));
        setTimeout(() => (record instanceof Error ? reject(record) : resolve(record)), ms);
      }),
  );
  return { read, signals };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("poller", () => {
  it("reads again the set time after each answer, never two at once", async () => {
    const { read } = scripted(
      [
        { status: "running", step: 1 },
        { status: "running", step: 2 },
        { status: "done", step: 3 },
      ],
      300,
    );
    const states: PollState<Run>[] = [];
    const poller = new Poller<Run>({
      read,
      next: (run) => (run.status === "running" ? 1000 : null),
      onChange: (state) => states.push(state),
    });
    poller.refresh();
    await vi.advanceTimersByTimeAsync(1299);
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(read).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1300 + 300);
    expect(poller.current.value).toEqual({ status: "done", step: 3 });
    await vi.advanceTimersByTimeAsync(10000);
    expect(read).toHaveBeenCalledTimes(3);
  });

  it("never lets a later read turn a finished record back", async () => {
    const { read } = scripted([
      { status: "running", step: 1 },
      { status: "done", step: 2 },
      { status: "running", step: 1 },
    ]);
    const poller = new Poller<Run>({
      read,
      next: () => 100,
      supersedes: furtherAlong,
      onChange: () => {},
    });
    poller.refresh();
    await vi.advanceTimersByTimeAsync(250);
    expect(read).toHaveBeenCalledTimes(3);
    expect(poller.current.value).toEqual({ status: "done", step: 2 });
    poller.stop();
  });

  it("drops the answer of a read that a refresh replaced", async () => {
    const { read, signals } = scripted(
      [
        { status: "running", step: 1 },
        { status: "running", step: 5 },
      ],
      500,
    );
    const onChange = vi.fn();
    const poller = new Poller<Run>({ read, next: () => null, onChange });
    poller.refresh();
    await vi.advanceTimersByTimeAsync(100);
    poller.refresh();
    expect(signals[0]?.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(poller.current).toEqual({
      value: { status: "running", step: 5 },
      error: null,
      reading: false,
    });
  });

  it("keeps the record and stops on a failure; a cancelled read is no failure", async () => {
    const failure = new ApiError("Le serveur de Tavro ne répond pas.", null);
    const { read } = scripted([{ status: "running", step: 1 }, failure]);
    const poller = new Poller<Run>({ read, next: () => 100, onChange: () => {} });
    poller.refresh();
    await vi.advanceTimersByTimeAsync(101);
    expect(poller.current).toEqual({
      value: { status: "running", step: 1 },
      error: failure,
      reading: false,
    });
    await vi.advanceTimersByTimeAsync(10000);
    expect(read).toHaveBeenCalledTimes(2);

    const cancelled = new Poller<Run>({
      read: scripted([{ status: "done", step: 1 }], 100).read,
      next: () => null,
      onChange: () => {},
    });
    cancelled.refresh();
    cancelled.stop();
    await vi.advanceTimersByTimeAsync(200);
    expect(cancelled.current.error).toBeNull();
  });

  it("offers a record from elsewhere under the same rule", () => {
    const poller = new Poller<Run>({
      read: scripted([]).read,
      next: () => null,
      supersedes: furtherAlong,
      onChange: () => {},
    });
    poller.offer({ status: "done", step: 4 });
    poller.offer({ status: "running", step: 9 });
    expect(poller.current.value).toEqual({ status: "done", step: 4 });
  });
});

describe("usePoll", () => {
  it("aborts its read when the view goes away and reports nothing after", async () => {
    const { read, signals } = scripted([{ status: "running", step: 1 }], 1000);
    const { result, unmount } = renderHook(() => usePoll<Run>("run-1", { read, next: () => 500 }));
    expect(result.current.reading).toBe(true);
    unmount();
    expect(signals[0]?.aborted).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(read).toHaveBeenCalledTimes(1);
  });

  it("pauses while disabled and resumes at once, without going back to an older record", async () => {
    const { read } = scripted([
      { status: "done", step: 2 },
      { status: "running", step: 1 },
    ]);
    const { result, rerender } = renderHook(
      ({ enabled }) =>
        usePoll<Run>("run-1", { read, next: () => 1000, supersedes: furtherAlong, enabled }),
      { initialProps: { enabled: true } },
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.value).toEqual({ status: "done", step: 2 });
    rerender({ enabled: false });
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(read).toHaveBeenCalledTimes(1);
    rerender({ enabled: true });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(read).toHaveBeenCalledTimes(2);
    expect(result.current.value).toEqual({ status: "done", step: 2 });
  });

  it("retries a failed read with the shared back-off", async () => {
    const { read } = scripted([
      new ApiError("Le moteur ne répond pas.", null),
      { status: "done", step: 1 },
    ]);
    const { result } = renderHook(() => usePoll<Run>("run-1", { read, next: () => null }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.error).toBeInstanceOf(ApiError);
    await act(() => vi.advanceTimersByTimeAsync(1999));
    expect(read).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(2));
    expect(read).toHaveBeenCalledTimes(2);
    expect(result.current).toMatchObject({ value: { status: "done", step: 1 }, error: null });
  });

  it("never cuts a slow retry short with the next one", async () => {
    const failure = new ApiError("Le moteur ne répond pas.", null);
    // Each read fails after 6 s, longer than the 2 s and 4 s waits.
    const { read, signals } = scripted([failure, failure, failure, failure], 6000);
    renderHook(() => usePoll<Run>("run-1", { read, next: () => null }));
    // Step by step, so the view takes in each failure as it comes.
    for (const ms of [6000, 2000, 6000, 4000, 6000])
      await act(() => vi.advanceTimersByTimeAsync(ms));
    expect(read).toHaveBeenCalledTimes(3);
    expect(signals.some((signal) => signal.aborted)).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(7999));
    expect(read).toHaveBeenCalledTimes(3);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(read).toHaveBeenCalledTimes(4);
  });

  it("starts over with no record for a new key", async () => {
    const { read } = scripted([
      { status: "done", step: 7 },
      { status: "running", step: 1 },
    ]);
    const { result, rerender } = renderHook(
      ({ id }) => usePoll<Run>(id, { read, next: () => null, supersedes: furtherAlong }),
      { initialProps: { id: "run-1" } },
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    rerender({ id: "run-2" });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.value).toEqual({ status: "running", step: 1 });
  });
});
