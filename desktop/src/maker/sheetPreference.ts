export const SHEET_KEY = "tavro.maker.sheet";
export const NARROW_WIDTH = 1180;

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function isNarrow(width: number): boolean {
  return width <= NARROW_WIDTH;
}

/** Folded on a narrow window; else open unless the user folded it last time. */
export function initialSheetOpen(width: number): boolean {
  if (isNarrow(width)) return false;
  return storage()?.getItem(SHEET_KEY) !== "folded";
}

export function storeSheetOpen(open: boolean): void {
  try {
    storage()?.setItem(SHEET_KEY, open ? "open" : "folded");
  } catch {
    // A full or refused storage only loses the preference.
  }
}
