import { useCallback, useEffect, useRef, useState } from "react";
import { isAbortError } from "../foundation/abort";
import { RetryBackoff } from "./backoff";

export interface PollState<T> {
  /** The furthest-along record read so far, or undefined before the first answer. */
  readonly value: T | undefined;
  /** The last read's failure, cleared by the next answer. */
  readonly error: unknown;
  readonly reading: boolean;
}

export interface PollerOptions<T> {
  readonly read: (signal: AbortSignal) => Promise<T>;
  /** Milliseconds to wait after an answer before reading again; null stops the polling. */
  readonly next: (value: T) => number | null;
  /** Whether a record read later may replace the current one; by default it always may. */
  readonly supersedes?: (next: T, current: T) => boolean;
  readonly onChange: (state: PollState<T>) => void;
  /** Milliseconds to wait after a failure before reading again; without it a failure stops the polling. */
  readonly retryMs?: number;
  /** Whether a failure is tried again (after `retryMs`); by default it always is. */
  readonly retryWhile?: (state: PollState<T>) => boolean;
  /** Retries failures with this back-off instead, which waits for each retry's answer. */
  readonly backoff?: RetryBackoff;
  /** A read unanswered this long is cut short, counted as a failure and made again at once. */
  readonly timeoutMs?: number;
  /** Reads only while this page is visible, and at once when it becomes visible again. */
  readonly visibility?: Document;
}

/** A read given up by `timeoutMs`. */
function unanswered(): Error {
  return new DOMException("The read was not answered in time.", "TimeoutError");
}

/**
 * The one poller of the interface: reads a record again a set time after each answer, never two
 * reads at once. A record that is not further along than the one shown is dropped. A failure
 * stops the polling until `refresh`, unless a retry wait or a back-off is given.
 */
export class Poller<T> {
  private state: PollState<T> = { value: undefined, error: null, reading: false };
  private controller: AbortController | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private deadline: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;
  private paused = false;
  private failuresInRow = 0;
  private readonly onVisibility = () => {
    if (this.options.visibility?.visibilityState === "visible") this.resume();
  };

  constructor(private readonly options: PollerOptions<T>) {
    options.visibility?.addEventListener("visibilitychange", this.onVisibility);
  }

  get current(): PollState<T> {
    return this.state;
  }

  /** The failed reads since the last answer. */
  get failures(): number {
    return this.failuresInRow;
  }

  /** Plans no further read; a read under way still gives its answer. */
  pause(): void {
    this.paused = true;
    this.clearTimer();
  }

  /** Reads after `wait` milliseconds, or lets the read under way plan the next one. */
  resume(wait = 0): void {
    if (this.stopped) return;
    this.paused = false;
    if (this.controller !== null) return;
    this.clearTimer();
    if (wait <= 0) void this.refresh();
    else this.timer = setTimeout(() => this.due(), wait);
  }

  /**
   * Reads at once, cancelling any read in flight or waiting; answers once this read has its
   * answer, failed or was cancelled (it never rejects).
   */
  refresh(): Promise<void> {
    if (this.stopped) return Promise.resolve();
    this.cancel();
    const controller = new AbortController();
    this.controller = controller;
    this.set({ ...this.state, reading: true });
    const { timeoutMs } = this.options;
    if (timeoutMs !== undefined) {
      this.deadline = setTimeout(() => {
        this.deadline = null;
        if (this.controller !== controller) return;
        this.controller = null;
        controller.abort();
        this.fail(unanswered());
        if (!this.paused && !this.hidden()) void this.refresh();
      }, timeoutMs);
    }
    return this.options.read(controller.signal).then(
      (value) => {
        if (this.controller !== controller) return;
        this.settled();
        this.failuresInRow = 0;
        this.accept(value);
      },
      (error: unknown) => {
        if (this.controller !== controller) return;
        this.settled();
        // A cancelled read is never a failure.
        if (isAbortError(error)) this.set({ ...this.state, reading: false });
        else {
          this.fail(error);
          this.planRetry();
        }
      },
    );
  }

  /** Offers a record obtained elsewhere (the answer of a change), under the same rule. */
  offer(value: T): void {
    if (this.stopped) return;
    this.accept(value);
  }

  stop(): void {
    this.stopped = true;
    this.options.visibility?.removeEventListener("visibilitychange", this.onVisibility);
    this.options.backoff?.setFailing(false);
    this.cancel();
  }

  private accept(value: T): void {
    const current = this.state.value;
    const supersedes = this.options.supersedes ?? (() => true);
    const kept = current !== undefined && !supersedes(value, current) ? current : value;
    this.set({ value: kept, error: null, reading: this.controller !== null });
    this.options.backoff?.setFailing(false);
    if (this.controller !== null) return;
    this.clearTimer();
    const wait = this.options.next(kept);
    if (wait !== null && !this.paused) this.timer = setTimeout(() => this.due(), wait);
  }

  private fail(error: unknown): void {
    this.failuresInRow += 1;
    this.set({ ...this.state, error, reading: false });
  }

  private planRetry(): void {
    const { retryMs, retryWhile, backoff } = this.options;
    if (retryWhile !== undefined && !retryWhile(this.state)) return;
    if (backoff !== undefined) backoff.setFailing(true);
    else if (retryMs !== undefined && !this.paused) {
      this.clearTimer();
      this.timer = setTimeout(() => this.due(), retryMs);
    }
  }

  /** A planned read: made now, or on becoming visible while the page is hidden. */
  private due(): void {
    this.timer = null;
    if (!this.hidden()) void this.refresh();
  }

  private hidden(): boolean {
    return this.options.visibility?.visibilityState === "hidden";
  }

  private settled(): void {
    this.controller = null;
    if (this.deadline !== null) clearTimeout(this.deadline);
    this.deadline = null;
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private cancel(): void {
    this.clearTimer();
    const pending = this.controller;
    this.settled();
    pending?.abort();
  }

  private set(state: PollState<T>): void {
    this.state = state;
    if (!this.stopped) this.options.onChange(state);
  }
}

export interface UsePollOptions<T>
  extends Omit<PollerOptions<T>, "onChange" | "backoff" | "retryWhile"> {
  /** Polls only while set (the view is shown); turning it back on reads at once. */
  readonly enabled?: boolean;
  /** Retries failed reads, with the shared back-off unless `retryMs` is given; on by default. */
  readonly retry?: boolean;
  /** Whether a failure is tried again; by default it always is. */
  readonly retryWhile?: (state: PollState<T>) => boolean;
}

export interface PollHandle<T> extends PollState<T> {
  /** The failed reads since the last answer. */
  readonly failures: number;
  readonly refresh: () => Promise<void>;
  readonly offer: (value: T) => void;
}

/**
 * Polls a record for a view: starts when enabled, aborts its read when the view goes away or is
 * disabled, and keeps the record that is furthest along. The key names what is read; a new key
 * starts over with no record.
 */
export function usePoll<T>(key: string, options: UsePollOptions<T>): PollHandle<T> {
  const latest = useRef(options);
  latest.current = options;
  const [state, setState] = useState<PollState<T>>({
    value: undefined,
    error: null,
    reading: false,
  });
  const [failures, setFailures] = useState(0);
  const poller = useRef<Poller<T> | null>(null);
  const enabled = options.enabled ?? true;
  // One back-off for the view's life: pausing and resuming keeps its count of waits.
  const backoff = useRef<RetryBackoff | null>(null);
  useEffect(() => {
    const created = new RetryBackoff(() => poller.current?.refresh());
    backoff.current = created;
    return () => {
      created.dispose();
      backoff.current = null;
    };
  }, []);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a new key starts over with no record
  useEffect(() => {
    setState({ value: undefined, error: null, reading: false });
    setFailures(0);
    return () => {
      poller.current?.stop();
      poller.current = null;
    };
  }, [key]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a new key needs a new poller
  useEffect(() => {
    if (!enabled) return;
    const { retry = true, retryMs, timeoutMs, visibility } = latest.current;
    const created: Poller<T> = new Poller<T>({
      read: (signal) => latest.current.read(signal),
      next: (value) => latest.current.next(value),
      supersedes: (next, current) => latest.current.supersedes?.(next, current) ?? true,
      onChange: (state) => {
        setState(state);
        setFailures(created.failures);
      },
      retryWhile: (state) => retry && (latest.current.retryWhile?.(state) ?? true),
      ...(retryMs !== undefined
        ? { retryMs }
        : retry
          ? { backoff: backoff.current ?? undefined }
          : {}),
      ...(timeoutMs !== undefined ? { timeoutMs } : {}),
      ...(visibility !== undefined ? { visibility } : {}),
    });
    // Resume from what was shown, so a returning view never goes back to an older record.
    const shown = poller.current?.current.value;
    poller.current = created;
    if (shown !== undefined) created.offer(shown);
    created.refresh();
    return () => {
      created.stop();
      // A read cut short by the pause is no longer under way.
      setState((state) => (state.reading ? { ...state, reading: false } : state));
    };
  }, [enabled, key]);

  const refresh = useCallback(() => poller.current?.refresh() ?? Promise.resolve(), []);
  const offer = useCallback((value: T) => poller.current?.offer(value), []);
  return { ...state, failures, refresh, offer };
}
