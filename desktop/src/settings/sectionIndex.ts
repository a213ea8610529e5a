import { type RefObject, useCallback, useEffect, useState } from "react";
import { prefersReducedMotion } from "../kit/reducedMotion";

/** The element that scrolls a view: its nearest scrolling ancestor, else the document. */
function scrollParent(element: Element | null): Element | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return document.scrollingElement;
}

/**
 * The section the reader is in: the last whose top lies within the upper third of the visible
 * content, or the last section once scrolled to the bottom (within 2 px).
 */
export function currentSection(
  tops: readonly number[],
  view: { top: number; height: number; scrollTop: number; scrollHeight: number },
): number {
  if (tops.length === 0) return 0;
  if (view.scrollTop + view.height >= view.scrollHeight - 2) return tops.length - 1;
  let current = 0;
  tops.forEach((top, index) => {
    if (top - view.top <= view.height / 3) current = index;
  });
  return current;
}

/** Tracks the current section while scrolling (once per frame) and jumps to one on demand. */
export function useSectionIndex(root: RefObject<HTMLElement | null>, ids: readonly string[]) {
  const [current, setCurrent] = useState(0);

  useEffect(() => {
    const scroller = scrollParent(root.current);
    if (!scroller) return;
    const target: EventTarget = scroller === document.scrollingElement ? window : scroller;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const box =
        scroller === document.scrollingElement
          ? { top: 0, height: window.innerHeight }
          : scroller.getBoundingClientRect();
      const tops = ids.map((id) => document.getElementById(id)?.getBoundingClientRect().top ?? 0);
      setCurrent(
        currentSection(tops, {
          top: box.top,
          height: box.height,
          scrollTop: scroller.scrollTop,
          scrollHeight: scroller.scrollHeight,
        }),
      );
    };
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    target.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      target.removeEventListener("scroll", onScroll);
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [root, ids]);

  const jump = useCallback(
    (index: number) => {
      const section = document.getElementById(ids[index] ?? "");
      if (!section) return;
      const scroller = scrollParent(section);
      const margin = Number.parseFloat(getComputedStyle(section).scrollMarginTop) || 0;
      const top =
        scroller && scroller !== document.scrollingElement
          ? section.getBoundingClientRect().top -
            scroller.getBoundingClientRect().top +
            scroller.scrollTop -
            margin
          : section.getBoundingClientRect().top + window.scrollY - margin;
      (scroller ?? document.documentElement).scrollTo?.({
        top,
        behavior: prefersReducedMotion() ? "auto" : "smooth",
      });
      section.querySelector<HTMLElement>("h2")?.focus({ preventScroll: true });
      setCurrent(index);
    },
    [ids],
  );

  return { current, jump };
}
