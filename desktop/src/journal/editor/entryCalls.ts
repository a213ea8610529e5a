import type { ApiClient } from "../../foundation/apiClient";
import { apiPath } from "../../foundation/apiPath";
import { field, number, oneOf, text } from "../../foundation/readers";
import { integer, listOf, orNull } from "../../foundation/recordReaders";
import {
  type ComputedFigures,
  type FieldValue,
  type JournalTemplate,
  type ListedEntry,
  readListedEntry,
  readTemplate,
  readTemplateVersion,
  type StrategyLink,
  type TemplateVersion,
} from "../journalRecords";
import { type HistoryRecord, readHistoryRecord } from "../templates/shapeCalls";

// The entry editor's calls: one entry, its figures, writes, trash and captures.

type Client = Pick<ApiClient, "getJson" | "sendJson">;

export const capturePath = (id: string) => apiPath`/api/journal/attachments/${id}`;

export interface EntryDetail {
  readonly entry: ListedEntry;
  readonly version: TemplateVersion | null;
  readonly template: JournalTemplate | null;
  readonly history: HistoryRecord[];
}

export async function readEntryDetail(
  client: Client,
  id: string,
  timeZone: string,
  signal?: AbortSignal,
): Promise<EntryDetail> {
  const body = await client.getJson(
    `${apiPath`/api/journal/entries/${id}`}?timeZone=${encodeURIComponent(timeZone)}`,
    signal,
  );
  return {
    entry: readListedEntry(field(body, "entry")),
    version: orNull(readTemplateVersion)(field(body, "version")),
    template: orNull(readTemplate)(field(body, "template")),
    history: listOf(readHistoryRecord)(field(body, "history")),
  };
}

const readFigures = (c: unknown): ComputedFigures => ({
  r: orNull(number)(field(c, "r")),
  rNet: orNull(number)(field(c, "rNet")),
  resultPct: orNull(number)(field(c, "resultPct")),
  durationMs: orNull(number)(field(c, "durationMs")),
});

export async function computeEntry(
  client: Client,
  body: {
    templateId: string;
    templateVersion: number;
    values: Record<string, FieldValue>;
    eventMs?: number;
  },
  signal?: AbortSignal,
): Promise<ComputedFigures> {
  return readFigures(
    field(await client.sendJson("POST", "/api/journal/compute", body, signal), "computed"),
  );
}

export interface EntryWrite {
  readonly eventMs: number;
  readonly values: Record<string, FieldValue>;
  readonly tags: string[];
  readonly status: "draft" | "saved";
  readonly attachments: string[];
  readonly links: { strategy: StrategyLink | null };
}

export async function createEntry(
  client: Client,
  body: EntryWrite & {
    templateId: string;
    templateVersion: number;
    origin?: { actor: "agent"; proposalId: string };
  },
): Promise<string> {
  return text(field(await client.sendJson("POST", "/api/journal/entries", body), "id"));
}

export async function updateEntry(client: Client, id: string, body: EntryWrite): Promise<void> {
  await client.sendJson("PUT", apiPath`/api/journal/entries/${id}`, body);
}

export async function purgeEntry(client: Client, id: string): Promise<void> {
  await client.sendJson("POST", apiPath`/api/journal/entries/${id}/purge`, {});
}

export interface TrashedEntry {
  readonly entry: ListedEntry;
  readonly purgeAtMs: number | null;
  readonly purgeAfterDays: number;
}

export async function readTrash(
  client: Client,
  timeZone: string,
  signal?: AbortSignal,
): Promise<TrashedEntry[]> {
  const body = await client.getJson(
    `/api/journal/trash?timeZone=${encodeURIComponent(timeZone)}`,
    signal,
  );
  return listOf((e) => ({
    entry: readListedEntry(e),
    purgeAtMs: orNull(number)(field(e, "purgeAtMs")),
    purgeAfterDays: integer(field(e, "purgeAfterDays")),
  }))(field(body, "entries"));
}

export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"] as const;

export interface Attachment {
  readonly id: string;
  readonly name: string;
  readonly mediaType: (typeof IMAGE_TYPES)[number];
  readonly width: number;
  readonly height: number;
  readonly bytes: number;
}

export async function uploadCapture(
  client: Pick<ApiClient, "uploadFile">,
  bytes: Blob,
  name: string,
): Promise<Attachment> {
  const body = await client.uploadFile("/api/journal/attachments", bytes, name);
  return {
    id: text(field(body, "id")),
    name: text(field(body, "name")),
    mediaType: oneOf(field(body, "mediaType"), IMAGE_TYPES, "type d'image inconnu"),
    width: number(field(body, "width")),
    height: number(field(body, "height")),
    bytes: number(field(body, "bytes")),
  };
}
