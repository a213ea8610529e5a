import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { apiPath } from "../foundation/apiPath";
import { field, text } from "../foundation/readers";
import { listOf } from "../foundation/recordReaders";
// The trader calls alone, not the module's surface: that one holds the names store and its client.
import { checkedAddress } from "../trending/traderCalls";
import {
  type GhostRun,
  type GhostRunSummary,
  type GhostSettings,
  type MarketChart,
  readMarketChart,
  readRun,
  readRunList,
} from "./ghostRecords";

type Client = Pick<ApiClient, "getJson" | "sendJson">;

const RUN_ID = /^[0-9a-f]{12}$/;

/** A run id checked before any request. */
export function checkedRunId(id: string): string {
  if (!RUN_ID.test(id)) throw new ApiError("Identifiant de backtest fantôme invalide.", null);
  return id;
}

export async function launchGhost(
  client: Client,
  address: string,
  settings: GhostSettings,
  signal?: AbortSignal,
): Promise<GhostRun> {
  const wallet = checkedAddress(address);
  return readRun(
    await client.sendJson("POST", "/api/copy/ghost/runs", { address: wallet, ...settings }, signal),
  );
}

export async function listGhosts(
  client: Client,
  address: string | null,
  signal?: AbortSignal,
): Promise<GhostRunSummary[]> {
  const query = address === null ? "" : `?address=${checkedAddress(address)}`;
  return readRunList(await client.getJson(`/api/copy/ghost/runs${query}`, signal));
}

export async function readGhost(
  client: Client,
  id: string,
  signal?: AbortSignal,
): Promise<GhostRun> {
  return readRun(await client.getJson(apiPath`/api/copy/ghost/runs/${checkedRunId(id)}`, signal));
}

export async function deleteGhost(client: Client, id: string, signal?: AbortSignal): Promise<void> {
  await client.sendJson(
    "POST",
    apiPath`/api/copy/ghost/runs/${checkedRunId(id)}/delete`,
    {},
    signal,
  );
}

/** The coin is a query value of its own: `&`, `+` or a space in it never breaks the query. */
export function chartPath(id: string, coin: string): string {
  return `${apiPath`/api/copy/ghost/runs/${checkedRunId(id)}/chart`}?coin=${encodeURIComponent(coin)}`;
}

export async function readGhostChart(
  client: Client,
  id: string,
  coin: string,
  signal?: AbortSignal,
): Promise<MarketChart> {
  return readMarketChart(await client.getJson(chartPath(id, coin), signal));
}

/** The market coins, for the excluded-coin suggestions. */
export async function readMarketCoins(client: Client, signal?: AbortSignal): Promise<string[]> {
  return listOf(text)(field(await client.getJson("/api/markets", signal), "markets"));
}
