import type { ApiClient } from "../foundation/apiClient";
import { isApiError } from "../foundation/apiError";
import { usePoll } from "../kit/poller";
import { claimComputer } from "./computerClaim";

export type ClaimState =
  | { readonly kind: "checking" }
  | { readonly kind: "owned" }
  | { readonly kind: "other"; readonly ownerEmail: string };

const retryMs = 5000;

/** Runs the computer claim for a user; a silent service is asked again, any other failure lets the user in. */
export function useComputerClaim(
  client: ApiClient,
  user: { id: string; email: string } | null,
): ClaimState {
  const id = user?.id ?? null;
  const email = user?.email ?? "";
  const claim = usePoll(`computer-claim:${id}:${email}`, {
    read: (signal) => claimComputer(client, { id: id ?? "", email }, signal),
    next: () => null,
    retryMs,
    retryWhile: (state) => isApiError(state.error) && state.error.status === null,
    enabled: id !== null,
  });
  if (claim.value !== undefined) {
    return claim.value.result === "owned"
      ? { kind: "owned" }
      : { kind: "other", ownerEmail: claim.value.ownerEmail };
  }
  return claim.error !== null ? { kind: "owned" } : { kind: "checking" };
}
