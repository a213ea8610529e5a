import type { AuthClient } from "./authClient";
import { networkText } from "./authErrorText";

export type DeletionRequestResult =
  | { readonly result: "asked"; readonly eraseAfter: Date }
  | { readonly result: "needs-proof" }
  | { readonly result: "refused"; readonly text: string };

/** Asks for the account's deletion; the service answers the day it will be erased. */
export async function requestAccountDeletion(client: AuthClient): Promise<DeletionRequestResult> {
  try {
    const { data, error } = await client.functions.invoke("account-deletion", {
      body: { action: "request" },
    });
    if (error) return await deletionFailure(error);
    const eraseAfter =
      typeof data === "object" && data !== null
        ? (data as { eraseAfter?: unknown }).eraseAfter
        : undefined;
    const instant = typeof eraseAfter === "string" ? Date.parse(eraseAfter) : Number.NaN;
    if (Number.isNaN(instant))
      return { result: "refused", text: "La suppression a répondu sans date : réessaie." };
    return { result: "asked", eraseAfter: new Date(instant) };
  } catch {
    return { result: "refused", text: "La suppression n'a pas pu être demandée : réessaie." };
  }
}

/** When a deletion asked earlier was cancelled by signing in again, or null. */
export async function cancelledDeletionAt(client: AuthClient): Promise<number | null> {
  try {
    const { data, error } = await client.rpc("account_deletion_check");
    if (error || typeof data !== "object" || data === null) return null;
    const { state, requestedAt } = data as { state?: unknown; requestedAt?: unknown };
    if (state !== "cancelled" || typeof requestedAt !== "string") return null;
    const instant = Date.parse(requestedAt);
    return Number.isNaN(instant) ? null : instant;
  } catch {
    // The check is a courtesy: it never reports anything.
    return null;
  }
}

async function deletionFailure(error: unknown): Promise<DeletionRequestResult> {
  const name =
    typeof error === "object" && error !== null ? (error as { name?: unknown }).name : null;
  if (name === "FunctionsFetchError" || name === "FunctionsRelayError")
    return { result: "refused", text: networkText };
  const context = (error as { context?: unknown }).context;
  if (name !== "FunctionsHttpError" || !(context instanceof Response)) {
    return { result: "refused", text: "La suppression n'a pas pu être demandée : réessaie." };
  }
  if (context.status === 404) {
    return {
      result: "refused",
      text: "La suppression n'est pas disponible pour l'instant : réessaie plus tard.",
    };
  }
  let body: unknown = null;
  try {
    body = await context.json();
  } catch {
    body = null;
  }
  if (typeof body === "object" && body !== null) {
    const { code, error: text } = body as { code?: unknown; error?: unknown };
    if (code === "proof_needed") return { result: "needs-proof" };
    if (typeof text === "string") return { result: "refused", text };
  }
  return { result: "refused", text: `La suppression a répondu ${context.status} : réessaie.` };
}
