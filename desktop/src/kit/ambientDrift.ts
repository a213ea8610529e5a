import { useSyncExternalStore } from "react";

// The ambient halos drift only while some sky is on screen and moving, and the page is visible.
let holders = 0;
const listeners = new Set<() => void>();

function pageVisible(): boolean {
  return typeof document === "undefined" || document.visibilityState !== "hidden";
}

function read(): boolean {
  return holders > 0 && pageVisible();
}

function notify() {
  for (const listener of listeners) listener();
}

/** Held by a visible, moving sky; the returned function lets go (once). */
export function holdAmbientDrift(): () => void {
  holders += 1;
  notify();
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    holders -= 1;
    notify();
  };
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (listeners.size === 1) document.addEventListener("visibilitychange", notify);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) document.removeEventListener("visibilitychange", notify);
  };
}

export function useAmbientDrift(): boolean {
  return useSyncExternalStore(subscribe, read, () => false);
}
