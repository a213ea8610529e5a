import { abortError } from "../../foundation/abort";
import { isApiError } from "../../foundation/apiError";
import { apiClient } from "../../foundation/service";
import { readBacktest } from "../strategyCalls";
import type { Run } from "./runRecords";

/** A followed run's reading, or the service's word that the run is gone. */
export type FollowRead =
  { readonly kind: "run"; readonly run: Run } | { readonly kind: "gone"; readonly runId: string };

export function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(abortError());
    const timer = setTimeout(resolve, ms);
    signal.addEventListener("abort", () => {
      clearTimeout(timer);
      reject(abortError());
    });
  });
}

/** Reads a running run; a 404 means it was deleted, which ends the following rather than failing. */
export async function readFollowed(
  strategyId: string,
  runId: string,
  signal: AbortSignal,
): Promise<FollowRead> {
  try {
    return { kind: "run", run: await readBacktest(apiClient, strategyId, runId, signal) };
  } catch (error) {
    if (isApiError(error) && error.status === 404) return { kind: "gone", runId };
    throw error;
  }
}
