import type { ApiClient } from "../../foundation/apiClient";
import { apiPath } from "../../foundation/apiPath";
import { field } from "../../foundation/readers";
import type { AgentAnswer } from "../../maker/makerCalls";
import type { JournalFilters, ViewSpec } from "../journalRecords";
import {
  type Intent,
  type JournalAgentState,
  readJournalAgentState,
  readProposal,
} from "./journalAgentRecords";

type Client = Pick<ApiClient, "getJson" | "sendJson">;

export interface AgentMessage {
  readonly conversation: string;
  readonly text: string;
  readonly attachments: readonly string[];
  readonly answers: readonly AgentAnswer[] | null;
  readonly intent: Intent;
  readonly entryIds: readonly string[];
  readonly scope: {
    readonly view: ViewSpec;
    readonly filters: JournalFilters;
    readonly widen: boolean;
    readonly timeZone: string;
    readonly includeStrategies: boolean;
  };
}

export async function readAgent(client: Client, conversation: string, signal?: AbortSignal) {
  return readJournalAgentState(
    await client.getJson(
      `/api/journal/agent?conversation=${encodeURIComponent(conversation)}`,
      signal,
    ),
  );
}

export async function sendAgentMessage(client: Client, message: AgentMessage) {
  return readJournalAgentState(
    await client.sendJson("POST", "/api/journal/agent/messages", message),
  );
}

export async function stopAgent(client: Client, conversation: string) {
  return readJournalAgentState(
    await client.sendJson("POST", "/api/journal/agent/stop", { conversation }),
  );
}

export interface Applied {
  readonly agent: JournalAgentState;
  readonly result: unknown;
}

export async function applyProposal(
  client: Client,
  id: string,
  conversation: string,
  edits?: unknown,
): Promise<Applied> {
  const body = await client.sendJson("POST", apiPath`/api/journal/agent/proposals/${id}/apply`, {
    conversation,
    ...(edits === undefined ? {} : { edits }),
  });
  readProposal(field(body, "proposal"));
  return { agent: readJournalAgentState(field(body, "agent")), result: field(body, "result") };
}

export async function dismissProposal(client: Client, id: string, conversation: string) {
  const body = await client.sendJson("POST", apiPath`/api/journal/agent/proposals/${id}/dismiss`, {
    conversation,
  });
  readProposal(field(body, "proposal"));
  return readJournalAgentState(field(body, "agent"));
}
