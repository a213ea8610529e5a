import type { ApiClient } from "../../foundation/apiClient";
import { ApiError } from "../../foundation/apiError";
import { apiPath } from "../../foundation/apiPath";
import {
  type LiveComparison,
  type LiveOverview,
  type LiveRun,
  readComparison,
  readEventsPage,
  readLiveRun,
  readOverview,
} from "./liveRecords";

export const NO_LIVE_SERVICE =
  "Le service de copie n'est pas encore en ligne : la copie en direct tournera sur le serveur de Tavro.";
const LIVE_SILENT = "Le service de copie ne répond pas.";

export interface StartRequest {
  readonly strategyId: string;
  readonly version: number;
  readonly fingerprint: string;
  readonly strategy: Readonly<Record<string, unknown>>;
  readonly capital: string;
  readonly account: string | null;
}

/** The live service's calls, under the copy-service base; null base: not configured. */
export function liveCalls(client: ApiClient, base: string | null) {
  const call = async <T>(
    path: string,
    read: (v: unknown) => T,
    body?: unknown,
    signal?: AbortSignal,
  ): Promise<T> => {
    if (base === null) throw new ApiError(NO_LIVE_SERVICE, null);
    let answer: unknown;
    try {
      answer =
        body === undefined
          ? await client.getJson(base + path, signal)
          : await client.sendJson("POST", base + path, body, signal);
    } catch (error) {
      if (error instanceof ApiError && error.status === null) throw new ApiError(LIVE_SILENT, null);
      throw error;
    }
    return read(answer);
  };
  return {
    configured: base !== null,
    overview: (signal?: AbortSignal): Promise<LiveOverview> =>
      call("/api/live/strategies", readOverview, undefined, signal),
    read: (id: string, signal?: AbortSignal): Promise<LiveRun> =>
      call(apiPath`/api/live/strategies/${id}`, readLiveRun, undefined, signal),
    start: (request: StartRequest): Promise<LiveRun> =>
      call("/api/live/strategies/start", readLiveRun, {
        strategyId: request.strategyId,
        version: request.version,
        fingerprint: request.fingerprint,
        strategy: request.strategy,
        settings:
          request.account === null || request.account === "simulator"
            ? { capital: request.capital }
            : { capital: request.capital, account: request.account },
      }),
    stop: (id: string): Promise<LiveRun> =>
      call(apiPath`/api/live/strategies/${id}/stop`, readLiveRun, {}),
    stopAll: (): Promise<LiveOverview> => call("/api/live/strategies/stop-all", readOverview, {}),
    compare: (id: string): Promise<LiveComparison> =>
      call(apiPath`/api/live/strategies/${id}/compare`, readComparison),
    events: (id: string, limit: number, before: number | null) => {
      const n = Math.min(500, Math.max(1, Math.round(limit)));
      const query = before === null ? `?limit=${n}` : `?limit=${n}&before=${before}`;
      return call(apiPath`/api/live/strategies/${id}/events` + query, readEventsPage);
    },
  };
}

export type LiveCalls = ReturnType<typeof liveCalls>;
