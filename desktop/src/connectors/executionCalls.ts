import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import {
  type ExecutionStatus,
  type Limits,
  type OrderResult,
  readAccount,
  readJournal,
  readOrderResult,
  readStatus,
  readStop,
  type SimulatorAccount,
} from "./executionReaders";

export interface OrderRequest {
  connector: "simulator";
  market: string;
  side: "long" | "short";
  quantity: string;
  leverage: number;
  orderType: "market" | "limit";
  limitPrice?: string;
  stopLoss?: string;
  takeProfit?: string;
}

/**
 * What came of an order or a close. Once a request is sent it may have reached the simulator:
 * no answer, a timeout or a server error all leave the outcome unknown, never "not sent".
 */
export type Sent =
  | { kind: "answer"; result: OrderResult }
  | { kind: "unknown"; message: string }
  | { kind: "refused"; error: ApiError };

export function outcomeUnknown(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true;
  return error.status === null || error.status === 408 || error.status >= 500;
}

async function send(client: ApiClient, path: string, body: unknown): Promise<Sent> {
  try {
    // Never given an abort signal: an order leaving with its view must still be answered.
    return { kind: "answer", result: readOrderResult(await client.sendJson("POST", path, body)) };
  } catch (error) {
    if (outcomeUnknown(error)) {
      const message = error instanceof Error ? error.message : "Erreur inattendue.";
      return { kind: "unknown", message };
    }
    return { kind: "refused", error: error as ApiError };
  }
}

export function executionCalls(client: ApiClient) {
  return {
    status: async (signal?: AbortSignal): Promise<ExecutionStatus> =>
      readStatus(await client.getJson("/api/execution/status", signal)),
    connect: async () =>
      readStatus(await client.sendJson("POST", "/api/execution/connectors/simulator/connect", {})),
    disconnect: async () =>
      readStatus(
        await client.sendJson("POST", "/api/execution/connectors/simulator/disconnect", {}),
      ),
    setFaults: async (faults: Record<string, boolean>) =>
      readStatus(
        await client.sendJson("PUT", "/api/execution/connectors/simulator/faults", faults),
      ),
    account: async (signal?: AbortSignal): Promise<SimulatorAccount> =>
      readAccount(await client.getJson("/api/execution/connectors/simulator/account", signal)),
    reconcile: async () =>
      readAccount(
        await client.sendJson("POST", "/api/execution/connectors/simulator/reconcile", {}),
      ),
    placeOrder: (order: OrderRequest) => send(client, "/api/execution/orders", order),
    closePosition: (market: string, percent: number) =>
      send(client, "/api/execution/positions/close", {
        connector: "simulator",
        market,
        percent: Math.min(100, Math.max(1, Math.round(percent))),
      }),
    stop: async () => readStop(await client.sendJson("POST", "/api/execution/stop", {})),
    resume: async () =>
      readStatus(await client.sendJson("POST", "/api/execution/resume", { confirm: true })),
    saveLimits: async (limits: Limits) =>
      readStatus(await client.sendJson("PUT", "/api/execution/limits", limits)),
    journal: async (limit: number, signal?: AbortSignal) =>
      readJournal(
        await client.getJson(
          `/api/execution/journal?limit=${Math.min(500, Math.max(1, Math.floor(limit)))}`,
          signal,
        ),
      ),
  };
}

export type ExecutionCalls = ReturnType<typeof executionCalls>;
