import type { ApiClient } from "../../foundation/apiClient";
import { field } from "../../foundation/readers";
import { checkedTraderId } from "../traderCalls";
import type { TraderSource } from "../traderRecords";
import {
  type EveryoneList,
  type LongRunList,
  type LongRunTrader,
  type ReadQueue,
  type ReadsAnswer,
  readEveryoneList,
  readLongRunList,
  readLongRunTrader,
  readReadQueue,
  readReadsAnswer,
  readScreenJob,
  type ScreenJob,
} from "./longRunRecords";

type Client = Pick<ApiClient, "getJson" | "sendJson">;

export async function readLongRun(
  client: Client,
  source: TraderSource,
  signal?: AbortSignal,
): Promise<LongRunList> {
  return readLongRunList(await client.getJson(`/api/traders/longrun?source=${source}`, signal));
}

export async function readLongRunCurve(
  client: Client,
  source: TraderSource,
  id: string,
  signal?: AbortSignal,
): Promise<LongRunTrader> {
  const checked = encodeURIComponent(checkedTraderId(id));
  return readLongRunTrader(
    await client.getJson(`/api/traders/longrun/trader?source=${source}&id=${checked}`, signal),
  );
}

export async function startScreen(
  client: Client,
  source: TraderSource,
  fresh: boolean,
  signal?: AbortSignal,
): Promise<ScreenJob> {
  const body = await client.sendJson(
    "POST",
    "/api/traders/longrun/screen",
    { source, fresh },
    signal,
  );
  return readScreenJob(field(body, "screen"));
}

export async function readEveryone(
  client: Client,
  source: TraderSource,
  signal?: AbortSignal,
): Promise<EveryoneList> {
  return readEveryoneList(await client.getJson(`/api/traders/everyone?source=${source}`, signal));
}

export async function readEveryoneReads(
  client: Client,
  source: TraderSource,
  signal?: AbortSignal,
): Promise<ReadsAnswer> {
  return readReadsAnswer(
    await client.getJson(`/api/traders/everyone/reads?source=${source}`, signal),
  );
}

export async function readTodaysList(
  client: Client,
  source: TraderSource,
  signal?: AbortSignal,
): Promise<ReadQueue> {
  const body = await client.sendJson("POST", "/api/traders/everyone/list", { source }, signal);
  return readReadQueue(field(body, "asked"));
}

export async function queueReads(
  client: Client,
  source: TraderSource,
  ids: readonly string[],
  signal?: AbortSignal,
): Promise<ReadQueue> {
  const checked = ids.map(checkedTraderId);
  const body = await client.sendJson(
    "POST",
    "/api/traders/everyone/read",
    { source, ids: checked },
    signal,
  );
  return readReadQueue(field(body, "asked"));
}
