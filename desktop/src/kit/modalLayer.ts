import { type RefObject, useLayoutEffect, useState } from "react";

// Open modal layers, the top one last. Everything under the top layer is inert: the page (`root`)
// and any layer beneath, so a dialog opened from a dialog owns the keyboard alone.
const layers: HTMLElement[] = [];

function refreshInert() {
  const root = document.getElementById("root");
  if (root) root.inert = layers.length > 0;
  layers.forEach((layer, index) => {
    layer.inert = index < layers.length - 1;
  });
}

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
  "[contenteditable='true']",
].join(",");

export function focusableIn(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.closest("[hidden],[inert]"),
  );
}

/** Keeps Tab and Shift+Tab cycling inside `panel`. */
export function trapTab(event: React.KeyboardEvent, panel: HTMLElement) {
  const items = focusableIn(panel);
  const active = document.activeElement;
  const first = items[0];
  const last = items[items.length - 1];
  if (!first || !last) {
    event.preventDefault();
    panel.focus();
    return;
  }
  const outside = !(active instanceof Node) || !panel.contains(active) || active === panel;
  if (event.shiftKey && (outside || active === first)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (outside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

/** Marks a field that keeps Escape for itself (an open market picker, a renaming field). */
export const KEEPS_ESCAPE = { "data-keeps-escape": "" } as const;

/** Escape from a filled search field or a field that keeps it is the field's, not the dialog's. */
export function escapeBelongsToField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement && target.type === "search" && target.value !== "") {
    return true;
  }
  return target.closest("[data-keeps-escape]") !== null;
}

/**
 * Makes `layer` the top modal layer while mounted: the page beneath goes inert, the panel takes
 * the focus (unless something inside already has it), and the focus goes back on unmount.
 */
export function useModalLayer(
  layer: RefObject<HTMLElement | null>,
  panel: RefObject<HTMLElement | null>,
) {
  const [returnTo] = useState(() =>
    typeof document === "undefined" ? null : (document.activeElement as HTMLElement | null),
  );
  useLayoutEffect(() => {
    const element = layer.current;
    if (!element) return;
    layers.push(element);
    refreshInert();
    const target = panel.current;
    if (target && !target.contains(document.activeElement)) target.focus({ preventScroll: true });
    return () => {
      const index = layers.indexOf(element);
      if (index >= 0) layers.splice(index, 1);
      refreshInert();
      if (returnTo?.isConnected) returnTo.focus({ preventScroll: true });
    };
  }, [layer, panel, returnTo]);
}
