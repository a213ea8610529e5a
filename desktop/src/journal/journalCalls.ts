import type { ApiClient } from "../foundation/apiClient";
import { apiPath } from "../foundation/apiPath";
import { field, text } from "../foundation/readers";
import { listOf, orNull } from "../foundation/recordReaders";
import {
  type JournalFilters,
  type JournalOverview,
  type JournalSettings,
  type QueryResult,
  readCategory,
  readOverview,
  readQueryResult,
  readSavedView,
  readSettings,
  readTemplate,
  type SavedView,
  type Sort,
  type ViewSpec,
} from "./journalRecords";

// Thin calls over the service client; every id from data is its own encoded segment.

type Client = Pick<ApiClient, "getJson" | "sendJson">;

/** The device's IANA zone as the platform reports it, else UTC. */
export function deviceTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

export async function readJournal(client: Client, signal?: AbortSignal): Promise<JournalOverview> {
  return readOverview(await client.getJson("/api/journal", signal));
}

export async function createStarters(client: Client, starterIds: string[]) {
  const body = await client.sendJson("POST", "/api/journal/starters", { starterIds });
  return {
    templates: listOf(readTemplate)(field(body, "templates")),
    categories: listOf(readCategory)(field(body, "categories")),
    historyBatchId: orNull(text)(field(body, "historyBatchId")),
  };
}

export interface QueryRequest {
  readonly view: ViewSpec;
  readonly filters: JournalFilters;
  readonly sort: Sort;
  readonly offset: number;
  readonly limit: number;
  readonly timeZone: string;
}

export async function queryJournal(
  client: Client,
  request: QueryRequest,
  signal?: AbortSignal,
): Promise<QueryResult> {
  return readQueryResult(await client.sendJson("POST", "/api/journal/query", request, signal));
}

export async function trashEntry(client: Client, entryId: string): Promise<void> {
  await client.sendJson("POST", apiPath`/api/journal/entries/${entryId}/delete`, {});
}

export async function restoreEntry(client: Client, entryId: string): Promise<void> {
  await client.sendJson("POST", apiPath`/api/journal/entries/${entryId}/restore`, {});
}

export interface SavedViewDraft {
  readonly name: string;
  readonly view: ViewSpec;
  readonly filters: JournalFilters;
  readonly columns: SavedView["columns"];
  readonly sort: Sort;
}

export async function createSavedView(client: Client, draft: SavedViewDraft): Promise<SavedView> {
  return readSavedView(await client.sendJson("POST", "/api/journal/views", draft));
}

export async function updateSavedView(
  client: Client,
  id: string,
  draft: SavedViewDraft,
): Promise<SavedView> {
  return readSavedView(await client.sendJson("PUT", apiPath`/api/journal/views/${id}`, draft));
}

export async function deleteSavedView(client: Client, id: string): Promise<void> {
  await client.sendJson("POST", apiPath`/api/journal/views/${id}/delete`, {});
}

export async function readJournalSettings(
  client: Client,
  signal?: AbortSignal,
): Promise<JournalSettings> {
  return readSettings(await client.getJson("/api/journal/settings", signal));
}

export async function writeJournalSettings(
  client: Client,
  settings: JournalSettings,
): Promise<JournalSettings> {
  return readSettings(await client.sendJson("PUT", "/api/journal/settings", settings));
}
