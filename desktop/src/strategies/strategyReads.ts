import { useCallback, useEffect, useRef, useState } from "react";
import { isAbortError } from "../foundation/abort";
import { isApiError } from "../foundation/apiError";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { readConversation } from "../maker";
import { readStrategy, readStrategyVersion } from "./strategyCalls";
import type { StrategyDetail } from "./strategyRecords";

/** A strategy's read: its detail, or the service's word that it is not in the library. */
export type StrategyRead =
  { readonly kind: "found"; readonly detail: StrategyDetail } | { readonly kind: "missing" };

async function readOrMissing(strategyId: string, signal: AbortSignal): Promise<StrategyRead> {
  try {
    return { kind: "found", detail: await readStrategy(apiClient, strategyId, signal) };
  } catch (error) {
    // A 404 is an answer, not a failure: it is shown once and never retried.
    if (isApiError(error) && error.status === 404) return { kind: "missing" };
    throw error;
  }
}

/** The strategy and its conversation, read again each time the page becomes active. */
export function useStrategyReads(strategyId: string, active: boolean, empty: boolean) {
  const strategy = usePoll(`strategy:${strategyId}`, {
    read: (signal) => readOrMissing(strategyId, signal),
    next: () => null,
    enabled: active && !empty,
  });
  const conversation = usePoll(`conversation:${strategyId}`, {
    read: (signal) => readConversation(apiClient, strategyId, signal),
    next: () => null,
    enabled: active && !empty,
    retry: false,
  });
  return { strategy, conversation };
}

export type VersionRead =
  | { readonly kind: "loading" }
  | { readonly kind: "ready"; readonly detail: StrategyDetail }
  | { readonly kind: "failed"; readonly error: unknown };

/** Older versions, each read once on demand and kept for the page's life. */
export function useVersionReads(strategyId: string) {
  const [reads, setReads] = useState<ReadonlyMap<number, VersionRead>>(new Map());
  const controllers = useRef(new Map<number, AbortController>());

  useEffect(() => {
    const pending = controllers.current;
    return () => {
      for (const controller of pending.values()) controller.abort();
    };
  }, []);

  const load = useCallback(
    (version: number, again = false) => {
      if (controllers.current.has(version) && !again) return;
      controllers.current.get(version)?.abort();
      const controller = new AbortController();
      controllers.current.set(version, controller);
      setReads((before) => new Map(before).set(version, { kind: "loading" }));
      readStrategyVersion(apiClient, strategyId, version, controller.signal).then(
        (detail) => setReads((before) => new Map(before).set(version, { kind: "ready", detail })),
        (error: unknown) => {
          if (isAbortError(error)) return;
          setReads((before) => new Map(before).set(version, { kind: "failed", error }));
        },
      );
    },
    [strategyId],
  );
  return { reads, load };
}
