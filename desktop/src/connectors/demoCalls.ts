import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { apiPath } from "../foundation/apiPath";
import { array, field, flag, isPlainObject, number, text } from "../foundation/readers";
import { readAccount, type SimulatorAccount } from "./executionReaders";

export interface DemoState {
  connected: boolean;
  connectedAtMs: number | null;
  check: { ok: boolean; fingerprint: string } | null;
  why: string | null;
  keySavedAtMs: number | null;
  serverIps: string[];
}

export interface KeysCapability {
  platforms: { id: string; savedAtMs: number | null }[];
  accepts: boolean;
  why: string | null;
}

const nullable = <T>(v: unknown, read: (x: unknown) => T): T | null =>
  v === null ? null : read(v);

export function readDemoState(value: unknown): DemoState {
  const check = field(value, "check");
  return {
    connected: flag(field(value, "connected")),
    connectedAtMs: nullable(field(value, "connectedAtMs"), number),
    check:
      check === null
        ? null
        : { ok: flag(field(check, "ok")), fingerprint: text(field(check, "fingerprint")) },
    why: nullable(field(value, "why"), text),
    keySavedAtMs: nullable(field(value, "keySavedAtMs"), number),
    serverIps: array(field(value, "serverIps")).map(text),
  };
}

export function readKeys(value: unknown): KeysCapability {
  return {
    platforms: array(field(value, "platforms")).map((p) => ({
      id: text(field(p, "id")),
      savedAtMs: nullable(field(p, "savedAtMs"), number),
    })),
    accepts: flag(field(value, "accepts")),
    why: nullable(field(value, "why"), text),
  };
}

/** The demo account: the simulator's record without connector, mode and prices. */
export function readDemoAccount(value: unknown): SimulatorAccount {
  if (!isPlainObject(value)) return readAccount(value);
  return readAccount({ connector: "demo", mode: "demo", ...value });
}

export const NO_COPY_SERVICE =
  "Le service de copie n'est pas encore en ligne : la copie en direct tournera sur le serveur de Tavro.";
const COPY_SILENT = "Le service de copie ne répond pas.";

export function demoCalls(client: ApiClient, base: string | null) {
  const call = async <T>(path: string, read: (v: unknown) => T, body?: unknown): Promise<T> => {
    if (base === null) throw new ApiError(NO_COPY_SERVICE, null);
    try {
      const answer =
        body === undefined
          ? await client.getJson(base + path)
          : await client.sendJson("POST", base + path, body);
      return read(answer);
    } catch (error) {
      if (error instanceof ApiError && error.status === null) throw new ApiError(COPY_SILENT, null);
      throw error;
    }
  };
  return {
    keys: () => call("/api/copy/live/keys", readKeys),
    storeKey: (platform: string, fields: Record<string, string>) =>
      call(apiPath`/api/copy/live/keys/${platform}`, (v) => number(field(v, "savedAtMs")), fields),
    state: (platform: string) => call(apiPath`/api/copy/live/demo/${platform}`, readDemoState),
    connect: (platform: string) =>
      call(apiPath`/api/copy/live/demo/${platform}/connect`, readDemoState, {}),
    disconnect: (platform: string) =>
      call(apiPath`/api/copy/live/demo/${platform}/disconnect`, readDemoState, {}),
    account: (platform: string) =>
      call(apiPath`/api/copy/live/demo/${platform}/account`, readDemoAccount),
  };
}

export type DemoCalls = ReturnType<typeof demoCalls>;
