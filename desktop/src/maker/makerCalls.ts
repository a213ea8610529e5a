import type { ApiClient } from "../foundation/apiClient";
import { apiPath } from "../foundation/apiPath";
import { array, field, isPlainObject, number } from "../foundation/readers";
import { type AgentFile, type AgentState, readAgentFile, readAgentState } from "./agentRecords";

// The calls of a strategy's agent conversation. Every id from data is its own percent-encoded segment.

type Client = Pick<ApiClient, "getJson" | "sendJson">;

export async function readConversation(
  client: Client,
  strategyId: string,
  signal?: AbortSignal,
): Promise<AgentState> {
  return readAgentState(
    await client.getJson(apiPath`/api/rules/strategies/${strategyId}/agent`, signal),
  );
}

export interface AgentAnswer {
  readonly index: number;
  readonly selected: readonly string[];
  readonly other: string;
}

export async function sendMessage(
  client: Client,
  strategyId: string,
  message: { text: string; files: readonly string[]; answers: readonly AgentAnswer[] | null },
): Promise<AgentState> {
  const path = apiPath`/api/rules/strategies/${strategyId}/agent/messages`;
  return readAgentState(await client.sendJson("POST", path, message));
}

export async function stopAgentTurn(client: Client, strategyId: string): Promise<AgentState> {
  const path = apiPath`/api/rules/strategies/${strategyId}/agent/stop`;
  return readAgentState(await client.sendJson("POST", path, {}));
}

export async function validateVersion(
  client: Client,
  strategyId: string,
  changeNote: string,
): Promise<{ version: number; agent: AgentState }> {
  const path = apiPath`/api/rules/strategies/${strategyId}/agent/validate`;
  const body = await client.sendJson("POST", path, changeNote === "" ? {} : { changeNote });
  return { version: number(field(body, "version")), agent: readAgentState(field(body, "agent")) };
}

/** The texts of a refused validation's `blocking`; items that are not texts are dropped. */
export function blockingTexts(body: unknown): string[] {
  if (!isPlainObject(body) || !Array.isArray(body.blocking)) return [];
  return array(body.blocking).filter((item): item is string => typeof item === "string");
}

export async function importProfile(
  client: Client,
  strategyId: string,
  profileId: string,
  version: number,
): Promise<AgentFile> {
  const path = apiPath`/api/rules/strategies/${strategyId}/agent/import-profile`;
  return readAgentFile(await client.sendJson("POST", path, { profileId, version }));
}
