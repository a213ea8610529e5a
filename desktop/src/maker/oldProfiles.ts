import type { ApiClient } from "../foundation/apiClient";
import { field, number, text } from "../foundation/readers";
import { listOf } from "../foundation/recordReaders";
import { type VersionStatus, versionStatus } from "../strategies";

/** An old profile (v0), as the maker lists them to join one to a message. */
export interface ProfileSummary {
  readonly id: string;
  readonly name: string;
  readonly latestVersion: number;
  readonly status: VersionStatus;
  readonly updatedAt: number;
  readonly versionCount: number;
}

export function readProfileSummary(value: unknown): ProfileSummary {
  return {
    id: text(field(value, "id")),
    name: text(field(value, "name")),
    latestVersion: number(field(value, "latestVersion")),
    status: versionStatus(field(value, "status")),
    updatedAt: number(field(value, "updatedAt")),
    versionCount: number(field(value, "versionCount")),
  };
}

/** The service keeps old profiles: the paper clip lists them to join one. */
export const oldProfilesServed = true;

export async function listProfiles(
  client: Pick<ApiClient, "getJson">,
  signal?: AbortSignal,
): Promise<ProfileSummary[]> {
  return listOf(readProfileSummary)(
    field(await client.getJson("/api/profiles", signal), "profiles"),
  );
}
