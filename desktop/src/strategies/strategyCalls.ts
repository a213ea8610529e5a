import type { ApiClient } from "../foundation/apiClient";
import { apiPath } from "../foundation/apiPath";
import { field, number, text } from "../foundation/readers";
import { listOf } from "../foundation/recordReaders";
import { type AgentFile, readAgentFile } from "../maker";
import { type ReplayJournal, readReplayJournal } from "./backtests/replayRecords";
import { type Run, readRun } from "./backtests/runRecords";
import {
  type RulesTemplate,
  readRulesTemplate,
  readStrategyDetail,
  readStrategySummary,
  readTrashedStrategy,
  type StrategyDetail,
  type StrategySummary,
  type TrashedStrategy,
} from "./strategyRecords";

// Thin calls over the service client. Every id from data is its own percent-encoded segment.

type Client = Pick<ApiClient, "getJson" | "sendJson" | "uploadFile" | "readBlob">;

export async function listTemplates(
  client: Client,
  signal?: AbortSignal,
): Promise<{ templates: RulesTemplate[]; disclaimer: string }> {
  const body = await client.getJson("/api/rules/templates", signal);
  return {
    templates: listOf(readRulesTemplate)(field(body, "templates")),
    disclaimer: text(field(body, "disclaimer")),
  };
}

export async function listStrategies(
  client: Client,
  signal?: AbortSignal,
): Promise<StrategySummary[]> {
  const body = await client.getJson("/api/rules/strategies", signal);
  return listOf(readStrategySummary)(field(body, "strategies"));
}

export async function createStrategy(
  client: Client,
  name: string,
): Promise<{ strategyId: string; name: string }> {
  const body = await client.sendJson("POST", "/api/rules/strategies", { name });
  return { strategyId: text(field(body, "strategyId")), name: text(field(body, "name")) };
}

export async function readStrategy(
  client: Client,
  strategyId: string,
  signal?: AbortSignal,
): Promise<StrategyDetail> {
  return readStrategyDetail(
    await client.getJson(apiPath`/api/rules/strategies/${strategyId}`, signal),
  );
}

export async function readStrategyVersion(
  client: Client,
  strategyId: string,
  version: number,
  signal?: AbortSignal,
): Promise<StrategyDetail> {
  const path = apiPath`/api/rules/strategies/${strategyId}/versions/${version}`;
  return readStrategyDetail(await client.getJson(path, signal));
}

export async function deleteStrategy(client: Client, strategyId: string): Promise<TrashedStrategy> {
  const body = await client.sendJson(
    "POST",
    apiPath`/api/rules/strategies/${strategyId}/delete`,
    {},
  );
  return readTrashedStrategy(field(body, "deleted"));
}

export async function readTrash(
  client: Client,
  signal?: AbortSignal,
): Promise<{ strategies: TrashedStrategy[]; purgeAfterDays: number }> {
  const body = await client.getJson("/api/rules/trash", signal);
  return {
    strategies: listOf(readTrashedStrategy)(field(body, "strategies")),
    purgeAfterDays: number(field(body, "purgeAfterDays")),
  };
}

export async function restoreStrategy(client: Client, strategyId: string): Promise<void> {
  await client.sendJson("POST", apiPath`/api/rules/trash/${strategyId}/restore`, {});
}

export interface BacktestRequest {
  readonly version: number;
  readonly years: number;
  readonly capital: number;
  readonly verificationPct: number;
}

export async function launchBacktest(
  client: Client,
  strategyId: string,
  request: BacktestRequest,
): Promise<Run> {
  const path = apiPath`/api/rules/strategies/${strategyId}/runs`;
  return readRun(await client.sendJson("POST", path, request));
}

export async function readBacktest(
  client: Client,
  strategyId: string,
  runId: string,
  signal?: AbortSignal,
): Promise<Run> {
  return readRun(
    await client.getJson(apiPath`/api/rules/strategies/${strategyId}/runs/${runId}`, signal),
  );
}

export async function deleteBacktest(
  client: Client,
  strategyId: string,
  runId: string,
): Promise<void> {
  await client.sendJson(
    "POST",
    apiPath`/api/rules/strategies/${strategyId}/runs/${runId}/delete`,
    {},
  );
}

export async function readReplay(
  client: Client,
  strategyId: string,
  runId: string,
  signal?: AbortSignal,
): Promise<ReplayJournal> {
  const path = apiPath`/api/rules/strategies/${strategyId}/runs/${runId}/replay`;
  return readReplayJournal(await client.getJson(path, signal));
}

export async function explainTrade(
  client: Client,
  strategyId: string,
  runId: string,
  trade: number,
): Promise<{ text: string; model: string; costUsd: number }> {
  const path = apiPath`/api/rules/strategies/${strategyId}/runs/${runId}/replay/explain`;
  const body = await client.sendJson("POST", path, { trade });
  return {
    text: text(field(body, "text")),
    model: text(field(body, "model")),
    costUsd: number(field(body, "costUsd")),
  };
}

export async function uploadStrategyFile(
  client: Client,
  strategyId: string,
  file: Blob,
  name: string,
): Promise<AgentFile> {
  const path = apiPath`/api/rules/strategies/${strategyId}/files`;
  return readAgentFile(await client.uploadFile(path, file, name));
}

/** The service path of a strategy file, as the authenticated file loader reads it. */
export function strategyFilePath(strategyId: string, fileId: string): string {
  return apiPath`/api/rules/strategies/${strategyId}/files/${fileId}`;
}

export async function deleteStrategyFile(
  client: Client,
  strategyId: string,
  fileId: string,
): Promise<void> {
  await client.sendJson(
    "POST",
    apiPath`/api/rules/strategies/${strategyId}/files/${fileId}/delete`,
    {},
  );
}
