import { afterEach, describe, expect, it, vi } from "vitest";
import { scrollIntoStrip } from "./stripScroll";

function place(element: HTMLElement, left: number, right: number) {
  element.getBoundingClientRect = () => ({ left, right }) as DOMRect;
}

function strip(overflowX: string, scrollWidth: number) {
  const page = document.createElement("div");
  const bar = document.createElement("div");
  const item = document.createElement("button");
  bar.style.overflowX = overflowX;
  Object.defineProperty(bar, "scrollWidth", { value: scrollWidth });
  Object.defineProperty(bar, "clientWidth", { value: 300 });
  bar.scrollLeft = 50;
  bar.scrollTo = vi.fn();
  page.scrollTo = vi.fn();
  page.append(bar);
  bar.append(item);
  document.body.append(page);
  place(bar, 0, 300);
  return { page, bar, item };
}

afterEach(() => {
  document.body.replaceChildren();
});

describe("scrollIntoStrip", () => {
  it.each([
    ["past the right edge", 280, 340, 90],
    ["past the left edge", -30, 20, 20],
  ])("moves the strip by what is hidden of an item %s", (_case, left, right, to) => {
    const { bar, item } = strip("auto", 600);
    place(item, left, right);
    scrollIntoStrip(item);
    expect(bar.scrollTo).toHaveBeenCalledWith(expect.objectContaining({ left: to }));
  });

  it("leaves a visible item, and a strip that does not scroll, where they are", () => {
    const shown = strip("auto", 600);
    place(shown.item, 100, 160);
    scrollIntoStrip(shown.item);
    expect(shown.bar.scrollTo).not.toHaveBeenCalled();
    const still = strip("visible", 600);
    place(still.item, 280, 340);
    scrollIntoStrip(still.item);
    expect(still.bar.scrollTo).not.toHaveBeenCalled();
    expect(still.page.scrollTo).not.toHaveBeenCalled();
  });
});
