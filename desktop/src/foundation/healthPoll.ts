import { useEffect, useState } from "react";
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
 * never while hidden. Gives the function that stops it and cancels the read in flight.
 */
export function startHealthPoll(options: HealthPollOptions): () => void {
  const page = options.document ?? document;
  let inFlight: AbortController | null = null;
  let stopped = false;

  const poll = (supersede: boolean) => {
    if (stopped || page.visibilityState === "hidden") return;
    if (inFlight !== null) {
      if (!supersede) return;
      // A whole interval without an answer: the service is not answering.
      inFlight.abort();
      inFlight = null;
      options.onState({ kind: "down" });
    }
    const controller = new AbortController();
    inFlight = controller;
    options.read(controller.signal).then(
      (health) => {
        if (inFlight !== controller) return;
        inFlight = null;
        options.onState({ kind: "up", health });
      },
      () => {
        if (inFlight !== controller) return;
        inFlight = null;
        options.onState({ kind: "down" });
      },
    );
  };

  const onVisibility = () => {
    if (page.visibilityState === "visible") poll(false);
  };

  options.onState({ kind: "checking" });
  poll(false);
  const timer = setInterval(() => poll(true), options.intervalMs ?? HEALTH_POLL_MS);
  page.addEventListener("visibilitychange", onVisibility);

  return () => {
    stopped = true;
    clearInterval(timer);
    page.removeEventListener("visibilitychange", onVisibility);
    const pending = inFlight;
    inFlight = null;
    pending?.abort();
  };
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
