import { useSyncExternalStore } from "react";
import type { HealthState } from "./health";

/** The frame's health poll, shared with the pages that show it, so they never poll on their own. */
class FrameHealth {
  private state: HealthState = { kind: "checking" };
  private readonly listeners = new Set<() => void>();

  readonly read = (): HealthState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  publish(state: HealthState): void {
    if (state === this.state) return;
    this.state = state;
    for (const listener of [...this.listeners]) listener();
  }
}

export const frameHealth = new FrameHealth();

export function useFrameHealth(): HealthState {
  return useSyncExternalStore(frameHealth.subscribe, frameHealth.read);
}
