import { useEffect, useState } from "react";
import { Poller, type PollState } from "../kit/poller";
import type { ApiClient } from "./apiClient";
import type { Health } from "./health";
import { type HealthState, readHealth } from "./health";

export const HEALTH_POLL_MS = 10000;

export interface HealthPollOptions {
  readonly read: (signal: AbortSignal) => Promise<Health>;
  readonly onState: (state: HealthState) => void;
  readonly document?: Document;
  readonly intervalMs?: number;
}

/**
 * Keeps the health current: at once, then every interval and whenever the page becomes visible,
 * never while hidden; a read unanswered for a whole interval counts as down. Gives the function
 * that stops it and cancels the read in flight.
 */
export function startHealthPoll(options: HealthPollOptions): () => void {
  const intervalMs = options.intervalMs ?? HEALTH_POLL_MS;
  let shown: PollState<Health> | null = null;
  const poller = new Poller<Health>({
    read: options.read,
    next: () => intervalMs,
    retryMs: intervalMs,
    timeoutMs: intervalMs,
    visibility: options.document ?? document,
    onChange: (state) => {
      // Only an answer or a failure changes what is shown, not a read setting out.
      const changed = shown === null || state.value !== shown.value || state.error !== shown.error;
      shown = state;
      if (!changed) return;
      if (state.error !== null) options.onState({ kind: "down" });
      else if (state.value !== undefined) options.onState({ kind: "up", health: state.value });
    },
  });
  options.onState({ kind: "checking" });
  if ((options.document ?? document).visibilityState !== "hidden") void poller.refresh();
  return () => poller.stop();
}

/** The service's health for the component that owns the poll (the frame). */
export function useHealthPoll(client: ApiClient): HealthState {
  const [state, setState] = useState<HealthState>({ kind: "checking" });
  useEffect(
    () =>
      startHealthPoll({
        read: (signal) => readHealth(client, signal),
        onState: setState,
      }),
    [client],
  );
  return state;
}
