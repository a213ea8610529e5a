import { prefersReducedMotion } from "./reducedMotion";

function scrollsSideways(element: HTMLElement): boolean {
  return (
    element.scrollWidth > element.clientWidth &&
    /auto|scroll/u.test(getComputedStyle(element).overflowX)
  );
}

/**
 * Brings a newly selected tab or segment into view inside the nearest strip that scrolls
 * sideways, moving that strip only (never the page), smoothly unless reduced motion is asked.
 */
export function scrollIntoStrip(item: HTMLElement): void {
  let strip = item.parentElement;
  while (strip && !scrollsSideways(strip)) strip = strip.parentElement;
  if (!strip) return;
  const box = item.getBoundingClientRect();
  const frame = strip.getBoundingClientRect();
  const shift =
    box.left < frame.left
      ? box.left - frame.left
      : box.right > frame.right
        ? box.right - frame.right
        : 0;
  if (shift === 0) return;
  strip.scrollTo?.({
    left: strip.scrollLeft + shift,
    behavior: prefersReducedMotion() ? "auto" : "smooth",
  });
}
