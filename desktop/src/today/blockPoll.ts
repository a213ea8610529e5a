import { ApiError } from "../foundation/apiError";
import { usePoll } from "../kit/poller";

/** After a failure a block waits the smaller of 10 s and its interval. */
export function retryAfter(intervalMs: number): number {
  return Math.min(10_000, intervalMs);
}

/** One poller per block: load at once, then every `interval` (which may read the last data). */
export function useBlockPoll<T>(
  key: string,
  read: (signal: AbortSignal) => Promise<T>,
  interval: (value: T) => number,
  baseInterval: number,
) {
  return usePoll<T>(key, { read, next: interval, retryMs: retryAfter(baseInterval) });
}

/** An error as a block shows it: the message and its status. */
export function blockError(error: unknown): string {
  if (error instanceof ApiError) {
    return error.status === null ? error.message : `${error.message} (${error.status})`;
  }
  return "Erreur inattendue.";
}
