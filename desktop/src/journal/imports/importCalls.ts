import type { ApiClient } from "../../foundation/apiClient";
import { apiPath } from "../../foundation/apiPath";
import { field } from "../../foundation/readers";
import { listOf } from "../../foundation/recordReaders";
import {
  type CommitResult,
  type FilesState,
  type ImportFile,
  type ImportPlan,
  type ImportRecord,
  type LibraryFile,
  readCommitResult,
  readFilesState,
  readImportFile,
  readImportRecord,
  readLibraryFile,
} from "./importRecords";

// The file import's calls over the service client; every id from data is its own segment.

type Client = Pick<ApiClient, "getJson" | "sendJson" | "uploadFile">;

export async function readFiles(client: Client, signal?: AbortSignal): Promise<FilesState> {
  return readFilesState(await client.getJson("/api/journal/files", signal));
}

export async function uploadImportFile(
  client: Client,
  file: Blob,
  name: string,
  signal?: AbortSignal,
): Promise<ImportFile> {
  return readImportFile(await client.uploadFile("/api/journal/files", file, name, signal));
}

export async function readLibrary(client: Client, signal?: AbortSignal): Promise<LibraryFile[]> {
  return listOf(readLibraryFile)(
    field(await client.getJson("/api/journal/files/library", signal), "files"),
  );
}

export async function importLibraryFile(
  client: Client,
  strategyId: string,
  fileId: string,
): Promise<ImportFile> {
  return readImportFile(
    await client.sendJson("POST", "/api/journal/files/library", { strategyId, fileId }),
  );
}

export interface FileChoices {
  readonly templateId?: string | null;
  readonly sheet?: number | null;
  readonly headerRow?: number | null;
}

export async function rereadFile(
  client: Client,
  id: string,
  choices: FileChoices = {},
  signal?: AbortSignal,
): Promise<ImportFile> {
  const query = new URLSearchParams();
  if (choices.templateId != null) query.set("templateId", choices.templateId);
  if (choices.sheet != null) query.set("sheet", String(choices.sheet));
  if (choices.headerRow != null) query.set("headerRow", String(choices.headerRow));
  const suffix = query.size > 0 ? `?${query.toString()}` : "";
  return readImportFile(
    await client.getJson(`${apiPath`/api/journal/files/${id}`}${suffix}`, signal),
  );
}

export async function readDocument(client: Client, id: string): Promise<ImportFile> {
  return readImportFile(await client.sendJson("POST", apiPath`/api/journal/files/${id}/read`, {}));
}

/** The plan with its revision: the service keeps only a newer one than it has. */
export async function checkPlan(
  client: Client,
  id: string,
  plan: ImportPlan,
  revision: number,
  signal?: AbortSignal,
): Promise<ImportFile> {
  return readImportFile(
    await client.sendJson("PUT", apiPath`/api/journal/files/${id}`, { ...plan, revision }, signal),
  );
}

/** Imports the plan of `revision`, the one whose check is on screen; refused once done. */
export async function commitFile(
  client: Client,
  id: string,
  revision: number,
): Promise<CommitResult> {
  return readCommitResult(
    await client.sendJson("POST", apiPath`/api/journal/files/${id}/commit`, { revision }),
  );
}

export async function deleteFile(client: Client, id: string): Promise<void> {
  await client.sendJson("POST", apiPath`/api/journal/files/${id}/delete`, {});
}

export async function readImports(client: Client, signal?: AbortSignal): Promise<ImportRecord[]> {
  return listOf(readImportRecord)(
    field(await client.getJson("/api/journal/imports", signal), "imports"),
  );
}

export async function undoImport(client: Client, id: string): Promise<ImportRecord> {
  return readImportRecord(
    await client.sendJson("POST", apiPath`/api/journal/imports/${id}/undo`, {}),
  );
}
