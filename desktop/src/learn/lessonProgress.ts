import { useCallback, useEffect, useRef } from "react";
import { saveProgress } from "./courseCalls";
import { courseClient } from "./courseContext";

export const PROGRESS_INTERVAL_MS = 2000;

type Send = (lesson: string, position: number, finished: boolean) => Promise<void>;

/**
 * Reading positions sent at most every 2 s while scrolling, the last one noted sent when the
 * interval has passed, and any pending one when the lesson is left. Failures are ignored.
 */
export class ProgressSender {
  private lastSent: number | null = null;
  private lastSentAt = Number.NEGATIVE_INFINITY;
  private pending: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    readonly lesson: string,
    private readonly send: Send,
    private readonly now: () => number = () => Date.now(),
  ) {}

  /** The first position when the lesson is shown: always sent. */
  shown(position: number): void {
    this.emit(position);
  }

  noted(position: number): void {
    this.pending = position;
    const wait = this.lastSentAt + PROGRESS_INTERVAL_MS - this.now();
    if (wait <= 0) this.flush();
    else if (this.timer === null) this.timer = setTimeout(() => this.flush(), wait);
  }

  flush(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const position = this.pending;
    this.pending = null;
    if (position !== null && position !== this.lastSent) this.emit(position);
  }

  private emit(position: number): void {
    this.lastSent = position;
    this.lastSentAt = this.now();
    this.send(this.lesson, position, false).catch(() => undefined);
  }
}

/** The sender of the lesson shown, flushed when the lesson is left. */
export function useProgressSender(lesson: string | null): ProgressSender | null {
  const sender = useRef<ProgressSender | null>(null);
  const make = useCallback(
    (id: string) => new ProgressSender(id, (l, p, f) => saveProgress(courseClient, l, p, f)),
    [],
  );
  if (lesson !== null && (sender.current === null || sender.current.lesson !== lesson)) {
    sender.current?.flush();
    sender.current = make(lesson);
  }
  if (lesson === null && sender.current !== null) {
    sender.current.flush();
    sender.current = null;
  }
  useEffect(() => () => sender.current?.flush(), []);
  return sender.current;
}
