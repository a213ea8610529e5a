import { describe, expect, it } from "vitest";
import { AnswerGuard } from "./answerGuard";

describe("answers tied to their inputs", () => {
  it("drops and aborts what was sent for inputs that changed", () => {
    const guard = new AnswerGuard("0xa|30");
    const old = guard.begin();
    guard.change("0xa|90");
    const fresh = guard.begin();
    expect(old.current()).toBe(false);
    expect(old.signal.aborted).toBe(true);
    expect(fresh.current()).toBe(true);
  });

  it("keeps requests alive while the inputs stay the same", () => {
    const guard = new AnswerGuard("k");
    const r = guard.begin();
    guard.change("k");
    expect(r.current()).toBe(true);
    guard.abortAll();
    expect(r.current()).toBe(false);
  });
});
