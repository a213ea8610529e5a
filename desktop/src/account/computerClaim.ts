import type { ApiClient } from "../foundation/apiClient";
import { isApiError } from "../foundation/apiError";
import { field, flag, isPlainObject, number } from "../foundation/readers";

export type ClaimResult =
  | { readonly result: "owned"; readonly first: boolean; readonly claimedAt: number }
  | { readonly result: "other"; readonly ownerEmail: string; readonly message: string };

/** Claims this computer for the signed-in account (preview without service: one computer, one account). */
export async function claimComputer(
  client: ApiClient,
  user: { readonly id: string; readonly email: string },
  signal?: AbortSignal,
): Promise<ClaimResult> {
  try {
    const answer = await client.sendJson(
      "POST",
      "/api/account/claim",
      { userId: user.id, email: user.email },
      signal,
    );
    return {
      result: "owned",
      first: flag(field(answer, "first")),
      claimedAt: number(field(field(answer, "owner"), "claimedAt")),
    };
  } catch (error) {
    if (
      isApiError(error) &&
      error.status === 409 &&
      isPlainObject(error.body) &&
      typeof error.body.ownerEmail === "string"
    ) {
      return { result: "other", ownerEmail: error.body.ownerEmail, message: error.message };
    }
    throw error;
  }
}

/** Gives the computer back before the account goes; the caller ignores a failure. */
export async function releaseComputer(client: ApiClient, userId: string): Promise<boolean> {
  return flag(field(await client.sendJson("POST", "/api/account/release", { userId }), "released"));
}
