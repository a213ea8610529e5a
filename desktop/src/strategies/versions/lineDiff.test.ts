import { describe, expect, it } from "vitest";
import { countLines, lineDiff } from "./lineDiff";

describe("line comparison", () => {
  it("reads a changed line as removed then added (the tie goes to the old line)", () => {
    expect(lineDiff(["a", "b", "c"], ["a", "x", "c"])).toEqual([
      { kind: "same", lines: ["a"] },
      { kind: "removed", lines: ["b"] },
      { kind: "added", lines: ["x"] },
      { kind: "same", lines: ["c"] },
    ]);
  });

  it("on a swap keeps the later line and removes the earlier one first", () => {
    // Both walks keep one line; at the tie the old "a" is removed before "b" is matched.
    expect(lineDiff(["a", "b"], ["b", "a"])).toEqual([
      { kind: "removed", lines: ["a"] },
      { kind: "same", lines: ["b"] },
      { kind: "added", lines: ["a"] },
    ]);
  });

  it("groups runs and counts them", () => {
    const runs = lineDiff(["a", "b"], ["c", "d", "a"]);
    expect(runs).toEqual([
      { kind: "added", lines: ["c", "d"] },
      { kind: "same", lines: ["a"] },
      { kind: "removed", lines: ["b"] },
    ]);
    expect([
      countLines(runs, "removed"),
      countLines(runs, "added"),
      countLines(runs, "same"),
    ]).toEqual([1, 2, 1]);
  });

  it("handles empty sides", () => {
    expect(lineDiff([], ["a"])).toEqual([{ kind: "added", lines: ["a"] }]);
    expect(lineDiff(["a"], [])).toEqual([{ kind: "removed", lines: ["a"] }]);
    expect(lineDiff([], [])).toEqual([]);
  });
});
