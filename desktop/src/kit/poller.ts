import { useCallback, useEffect, useRef, useState } from "react";
import { isAbortError } from "../foundation/abort";
import { useRetryBackoff } from "./backoff";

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
}

/**
 * Reads a record again a set time after each answer, never two reads at once. A record that is
 * not further along than the one shown is dropped; a failure stops the polling until `refresh`.
 */
export class Poller<T> {
  private state: PollState<T> = { value: undefined, error: null, reading: false };
  private controller: AbortController | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;

  constructor(private readonly options: PollerOptions<T>) {}

  get current(): PollState<T> {
    return this.state;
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
    return this.options.read(controller.signal).then(
      (value) => {
        if (this.controller !== controller) return;
        this.controller = null;
        this.accept(value);
      },
      (error: unknown) => {
        if (this.controller !== controller) return;
        this.controller = null;
        // A cancelled read is never a failure.
        if (isAbortError(error)) this.set({ ...this.state, reading: false });
        else this.set({ ...this.state, error, reading: false });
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
    this.cancel();
  }

  private accept(value: T): void {
    const current = this.state.value;
    const supersedes = this.options.supersedes ?? (() => true);
    const kept = current !== undefined && !supersedes(value, current) ? current : value;
    this.set({ value: kept, error: null, reading: this.controller !== null });
    if (this.controller !== null) return;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const wait = this.options.next(kept);
    if (wait !== null) this.timer = setTimeout(() => this.refresh(), wait);
  }

  private cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const pending = this.controller;
    this.controller = null;
    pending?.abort();
  }

  private set(state: PollState<T>): void {
    this.state = state;
    if (!this.stopped) this.options.onChange(state);
  }
}

export interface UsePollOptions<T> extends Omit<PollerOptions<T>, "onChange"> {
  /** Polls only while set (the view is shown); turning it back on reads at once. */
  readonly enabled?: boolean;
  /** Retries failed reads with the shared back-off; on by default. */
  readonly retry?: boolean;
}

export interface PollHandle<T> extends PollState<T> {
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
  const poller = useRef<Poller<T> | null>(null);
  const enabled = options.enabled ?? true;

  // biome-ignore lint/correctness/useExhaustiveDependencies: a new key starts over with no record
  useEffect(() => {
    setState({ value: undefined, error: null, reading: false });
    return () => {
      poller.current?.stop();
      poller.current = null;
    };
  }, [key]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a new key needs a new poller
  useEffect(() => {
    if (!enabled) return;
    const created = new Poller<T>({
      read: (signal) => latest.current.read(signal),
      next: (value) => latest.current.next(value),
      supersedes: (next, current) => latest.current.supersedes?.(next, current) ?? true,
      onChange: setState,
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
  useRetryBackoff((options.retry ?? true) && enabled && state.error !== null, refresh);
  return { ...state, refresh, offer };
}
