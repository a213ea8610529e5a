import type { ApiClient } from "../../foundation/apiClient";
import {
  type ArchiveStatus,
  type PastFillsStatus,
  readArchiveStatus,
  readPastFills,
} from "./archiveReaders";

export interface ArchiveCalls {
  status: (signal?: AbortSignal) => Promise<ArchiveStatus>;
  catalogue: () => Promise<ArchiveStatus>;
  plan: (month: string) => Promise<ArchiveStatus>;
  sample: (month: string) => Promise<ArchiveStatus>;
  fetch: (month: string, maxBytes: number) => Promise<ArchiveStatus>;
  check: (month: string) => Promise<ArchiveStatus>;
  stop: () => Promise<ArchiveStatus>;
  pastFills: (signal?: AbortSignal) => Promise<PastFillsStatus>;
}

export function archiveCalls(client: ApiClient): ArchiveCalls {
  const post = async (path: string, body: unknown) =>
    readArchiveStatus(await client.sendJson("POST", path, body));
  return {
    status: async (signal) => readArchiveStatus(await client.getJson("/api/archive", signal)),
    catalogue: () => post("/api/archive/catalogue", {}),
    plan: (month) => post("/api/archive/plan", { month }),
    sample: (month) => post("/api/archive/sample", { month }),
    fetch: (month, maxBytes) => post("/api/archive/fetch", { month, maxBytes }),
    check: (month) => post("/api/archive/check", { month }),
    stop: () => post("/api/archive/stop", {}),
    pastFills: async (signal) => readPastFills(await client.getJson("/api/past-fills", signal)),
  };
}
