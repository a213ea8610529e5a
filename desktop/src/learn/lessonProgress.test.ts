import { afterEach, describe, expect, it, vi } from "vitest";
import { ProgressSender } from "./lessonProgress";

afterEach(() => vi.useRealTimers());

describe("the reading position", () => {
  it("sends about every 2 s while scrolling for 5 s, and once more on leaving", () => {
    vi.useFakeTimers();
    const send = vi.fn(async () => undefined);
    const sender = new ProgressSender("01", send, () => Date.now());
    sender.shown(0);
    for (let t = 1; t <= 50; t++) {
      vi.advanceTimersByTime(100);
      sender.noted(t / 100);
    }
    const whileScrolling = send.mock.calls.length;
    sender.flush();
    // The first showing, then one send per 2 s of scrolling.
    expect(whileScrolling).toBe(3);
    expect(send.mock.calls.length).toBe(4);
    expect(send.mock.calls.at(-1)).toEqual(["01", 0.5, false]);
  });

  it("sends nothing new when the position did not change", () => {
    vi.useFakeTimers();
    const send = vi.fn(async () => undefined);
    const sender = new ProgressSender("01", send);
    sender.shown(0.3);
    vi.advanceTimersByTime(3000);
    sender.noted(0.3);
    sender.flush();
    expect(send).toHaveBeenCalledTimes(1);
  });
});
