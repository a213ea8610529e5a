import type { ApiClient } from "../../foundation/apiClient";
import { ApiError } from "../../foundation/apiError";
import { apiPath } from "../../foundation/apiPath";
import { checkedAddress } from "../../trending/traderCalls";
import type { LiveSettings } from "./liveForm";
import {
  type LiveCopy,
  type LiveEvent,
  type LiveOverview,
  type Preflight,
  readCopy,
  readEventsPage,
  readOverview,
  readPreflight,
} from "./liveRecords";

type Client = Pick<ApiClient, "getJson" | "sendJson">;

export const SILENT_TEXT = "Le service de copie ne répond pas.";

export async function readLiveOverview(
  client: Client,
  signal?: AbortSignal,
): Promise<LiveOverview> {
  return readOverview(await client.getJson("/api/copy/live", signal));
}

export async function readLiveCopy(
  client: Client,
  id: string,
  signal?: AbortSignal,
): Promise<LiveCopy> {
  return readCopy(await client.getJson(apiPath`/api/copy/live/${id}`, signal));
}

export async function preflightCopy(
  client: Client,
  address: string,
  settings: LiveSettings,
): Promise<Preflight> {
  return readPreflight(
    await client.sendJson("POST", "/api/copy/live/preflight", {
      address: checkedAddress(address),
      settings,
    }),
  );
}

export async function startCopy(
  client: Client,
  address: string,
  settings: LiveSettings,
): Promise<LiveCopy> {
  return readCopy(
    await client.sendJson("POST", "/api/copy/live/start", {
      address: checkedAddress(address),
      settings,
    }),
  );
}

export async function pauseCopy(client: Client, id: string, pause: boolean): Promise<LiveCopy> {
  const path = pause ? apiPath`/api/copy/live/${id}/pause` : apiPath`/api/copy/live/${id}/resume`;
  return readCopy(await client.sendJson("POST", path, {}));
}

export async function stopCopy(client: Client, id: string): Promise<LiveCopy> {
  return readCopy(
    await client.sendJson("POST", apiPath`/api/copy/live/${id}/stop`, { closePositions: true }),
  );
}

export async function olderEvents(
  client: Client,
  id: string,
  before: number,
): Promise<{ events: LiveEvent[]; next: number | null }> {
  return readEventsPage(
    await client.getJson(`${apiPath`/api/copy/live/${id}/events`}?limit=50&before=${before}`),
  );
}

export type ExportKind = "journal" | "positions";

/**
 * The name a download is saved under: the server's `filename` reduced to a plain base name
 * (no folder, no control or reserved character, no leading dot) and always ending in `.csv`;
 * anything else gives "copie-{kind}.csv".
 */
export function exportFileName(disposition: string | null, kind: ExportKind): string {
  const fallback = `copie-${kind}.csv`;
  const found = /filename="?([^";]+)"?/i.exec(disposition ?? "");
  if (!found?.[1]) return fallback;
  const base = (found[1].split(/[\\/]/).pop() ?? "").replace(/[^\p{L}\p{N}._ -]/gu, "");
  const stem = base
    .replace(/\.[^.]*$/, "")
    .replace(/^[.\s]+/, "")
    .trim();
  if (stem === "") return fallback;
  return `${stem.slice(0, 120)}.csv`;
}

export async function exportCopy(
  client: Pick<ApiClient, "request">,
  id: string,
  kind: ExportKind,
): Promise<string> {
  let response: Response;
  try {
    response = await client.request(`${apiPath`/api/copy/live/${id}`}/${kind}.csv`, {
      method: "GET",
    });
  } catch {
    throw new ApiError(SILENT_TEXT, null);
  }
  if (!response.ok) {
    let message = response.statusText || SILENT_TEXT;
    try {
      const body = (await response.json()) as { error?: unknown };
      if (typeof body.error === "string") message = body.error;
    } catch {
      message = SILENT_TEXT;
    }
    throw new ApiError(message, response.status);
  }
  const name = exportFileName(response.headers.get("Content-Disposition"), kind);
  const address = URL.createObjectURL(await response.blob());
  const link = document.createElement("a");
  link.href = address;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(address), 1000);
  return name;
}
