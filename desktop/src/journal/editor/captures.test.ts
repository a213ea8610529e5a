import { describe, expect, it } from "vitest";
import { readDecimalInput } from "../journalFigures";
import { captureType, pastedName, reducedSize, uploadName } from "./captures";
import { addTags } from "./entryForm";

describe("captures before they go", () => {
  it("reduces only what exceeds 1568 px on its longer side", () => {
    expect(reducedSize(4000, 1000)).toEqual({ width: 1568, height: 392 });
    expect(reducedSize(1200, 800)).toBeNull();
    expect(reducedSize(1, 10000)).toEqual({ width: 1, height: 1568 });
  });

  it("names an upload after what is really sent", () => {
    // An unreduced GIF or WebP keeps its bytes, so it keeps its own extension.
    expect(uploadName("graphique.png", "image/gif")).toBe("graphique.gif");
    expect(uploadName("ecran.webp", "image/webp")).toBe("ecran.webp");
    expect(uploadName("photo.heic.png", "image/jpeg")).toBe("photo.heic.jpg");
    expect(uploadName(".png", "image/png")).toBe("capture.png");
  });

  it("takes images by type, or by extension when the type is empty", () => {
    expect(captureType({ name: "a.pdf", type: "application/pdf" })).toBeNull();
    expect(captureType({ name: "a.JPEG", type: "" })).toBe("image/jpeg");
    expect(captureType({ name: "a.txt", type: "" })).toBeNull();
  });

  it("names pasted files by the local time and their position", () => {
    const at = new Date(2026, 11, 21, 9, 5, 7);
    expect(pastedName({ name: "image.png", type: "image/png" }, at, 1)).toBe(
      "capture-20261221-090507.png",
    );
    expect(pastedName({ name: "", type: "image/jpeg" }, at, 2)).toBe(
      "capture-20261221-090507-2.jpg",
    );
    expect(pastedName({ name: "graphique.png", type: "image/png" }, at, 2)).toBe("graphique.png");
  });
});

describe("entry inputs", () => {
  it("splits tags, skips repeats and stops at the limit", () => {
    expect(addTags(["news"], "#Hésitation,  trop   tôt , NEWS,", 20, 40)).toEqual({
      tags: ["news", "Hésitation", "trop tôt"],
      rest: "",
    });
    expect(addTags(["a"], "b, c, d", 2, 40)).toEqual({ tags: ["a", "b"], rest: "c, d" });
  });

  it("reads French and dotted numbers, and no number with both separators", () => {
    expect(readDecimalInput("3 120,5")).toBe(3120.5);
    expect(readDecimalInput("3120.5")).toBe(3120.5);
    expect(readDecimalInput("3.120,5")).toBeNull();
  });
});
