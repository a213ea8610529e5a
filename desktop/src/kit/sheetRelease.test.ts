import { describe, expect, it } from "vitest";
import { type Detent, sheetRelease } from "./sheetRelease";

const heights = { large: 800, medium: 440 };

describe("sheetRelease", () => {
  it.each([
    ["large", 201, 0, "close"],
    ["large", 150, 0.1, "large"],
    ["large", 40, 0.6, "medium"],
    ["medium", 40, 0.6, "close"],
    ["medium", -30, -0.7, "large"],
    ["large", 190, 0.2, "medium"],
    ["medium", -200, 0, "large"],
    ["medium", 100, 0, "medium"],
    ["medium", 111, 0, "close"],
  ] as [Detent, number, number, string][])(
    "from %s, dragged %dpx at %d px/ms: %s",
    (detent, distance, speed, expected) => {
      expect(sheetRelease({ detent, heights, distance, speed })).toBe(expected);
    },
  );
});
