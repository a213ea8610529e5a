import type { ApiClient } from "../../foundation/apiClient";
import { apiPath } from "../../foundation/apiPath";
import { array, field, flag, number, oneOf, text } from "../../foundation/readers";
import { integer, listOf, orNull } from "../../foundation/recordReaders";
import {
  type Color,
  type JournalCategory,
  type JournalTemplate,
  readCategory,
  readTemplate,
  readTemplateVersion,
  type TemplateVersion,
} from "../journalRecords";

// The calls that shape the journal: templates, categories and the history with its undo.

type Client = Pick<ApiClient, "getJson" | "sendJson">;

const ACTORS = ["user", "agent", "import", "code"] as const;
const ACTIONS = [
  "create",
  "update",
  "delete",
  "restore",
  "purge",
  "version",
  "rename",
  "merge",
  "archive",
  "import",
  "undo",
] as const;
export type HistoryAction = (typeof ACTIONS)[number];
const TARGETS = ["entry", "template", "category", "view", "import", "settings"] as const;
export type HistoryTargetKind = (typeof TARGETS)[number];

export interface HistoryRecord {
  readonly id: string;
  readonly atMs: number;
  readonly actor: (typeof ACTORS)[number];
  readonly label: string;
  readonly action: HistoryAction;
  readonly target: { kind: HistoryTargetKind; id: string };
  readonly batchId: string | null;
  readonly summary: string;
  readonly changes: { path: string; before: unknown; after: unknown }[];
  readonly undoable: boolean;
  readonly undoneBy: string | null;
}

export function readHistoryRecord(v: unknown): HistoryRecord {
  const t = field(v, "target");
  return {
    id: text(field(v, "id")),
    atMs: number(field(v, "atMs")),
    actor: oneOf(field(v, "actor"), ACTORS, "auteur inconnu"),
    label: text(field(v, "label")),
    action: oneOf(field(v, "action"), ACTIONS, "action d'historique inconnu"),
    target: {
      kind: oneOf(field(t, "kind"), TARGETS, "cible d'historique inconnu"),
      id: text(field(t, "id")),
    },
    batchId: orNull(text)(field(v, "batchId")),
    summary: text(field(v, "summary")),
    changes: array(field(v, "changes")).map((c) => ({
      path: text(field(c, "path")),
      before: field(c, "before"),
      after: field(c, "after"),
    })),
    undoable: flag(field(v, "undoable")),
    undoneBy: orNull(text)(field(v, "undoneBy")),
  };
}

export const readHistoryList = (v: unknown) => listOf(readHistoryRecord)(field(v, "history"));

export async function readHistory(
  client: Client,
  query: { batch: string } | { target: string },
  signal?: AbortSignal,
): Promise<HistoryRecord[]> {
  const q =
    "batch" in query
      ? `batch=${encodeURIComponent(query.batch)}`
      : `target=${encodeURIComponent(query.target)}`;
  return readHistoryList(await client.getJson(`/api/journal/history?${q}`, signal));
}

export async function undoHistory(client: Client, recordId: string) {
  const body = await client.sendJson("POST", apiPath`/api/journal/history/${recordId}/undo`, {});
  return {
    undone: integer(field(body, "undone")),
    history: readHistoryRecord(field(body, "history")),
    records: listOf(readHistoryRecord)(field(body, "records")),
  };
}

/** The body of a template save (creation or new version). */
export interface TemplateDraft {
  readonly name: string;
  readonly fields: {
    id: string;
    label: string;
    type: string;
    role: string | null;
    required: boolean;
    archived: boolean;
    help: string | null;
    options: { id?: string; label: string }[] | null;
    categoryId: string | null;
    formula: string | null;
  }[];
  readonly cardFields: string[];
  readonly changeNote: string | null;
}

const readSaved = (body: unknown) => ({
  template: readTemplate(field(body, "template")),
  version: readTemplateVersion(field(body, "version")),
});

export async function createTemplate(client: Client, draft: TemplateDraft) {
  return readSaved(await client.sendJson("POST", "/api/journal/templates", draft));
}

export async function saveTemplateVersion(client: Client, id: string, draft: TemplateDraft) {
  return readSaved(await client.sendJson("PUT", apiPath`/api/journal/templates/${id}`, draft));
}

export async function readTemplateDetail(
  client: Client,
  id: string,
  signal?: AbortSignal,
): Promise<{ template: JournalTemplate; versions: TemplateVersion[] }> {
  const body = await client.getJson(apiPath`/api/journal/templates/${id}`, signal);
  return {
    template: readTemplate(field(body, "template")),
    versions: listOf(readTemplateVersion)(field(body, "versions")),
  };
}

export async function archiveTemplate(client: Client, id: string, archived: boolean) {
  return readTemplate(
    await client.sendJson("POST", apiPath`/api/journal/templates/${id}/archive`, { archived }),
  );
}

export async function deleteTemplate(client: Client, id: string): Promise<void> {
  await client.sendJson("POST", apiPath`/api/journal/templates/${id}/delete`, {});
}

export async function createCategory(
  client: Client,
  name: string,
  values: { label: string; color: Color }[],
): Promise<JournalCategory> {
  return readCategory(await client.sendJson("POST", "/api/journal/categories", { name, values }));
}

export async function changeCategory(
  client: Client,
  id: string,
  change: { name: string } | { archived: boolean },
): Promise<JournalCategory> {
  return readCategory(await client.sendJson("PUT", apiPath`/api/journal/categories/${id}`, change));
}

export async function addCategoryValue(
  client: Client,
  id: string,
  label: string,
  color: Color,
): Promise<JournalCategory> {
  return readCategory(
    await client.sendJson("POST", apiPath`/api/journal/categories/${id}/values`, { label, color }),
  );
}

export async function changeCategoryValue(
  client: Client,
  id: string,
  valueId: string,
  change: { label: string } | { color: Color } | { archived: boolean },
): Promise<JournalCategory> {
  return readCategory(
    await client.sendJson("PUT", apiPath`/api/journal/categories/${id}/values/${valueId}`, change),
  );
}

export async function mergeCategoryValues(client: Client, id: string, from: string, into: string) {
  const body = await client.sendJson("POST", apiPath`/api/journal/categories/${id}/merge`, {
    from,
    into,
  });
  return {
    category: readCategory(field(body, "category")),
    historyBatchId: text(field(body, "historyBatchId")),
    entries: integer(field(body, "entries")),
  };
}
