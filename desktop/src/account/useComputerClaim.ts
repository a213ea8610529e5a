import { useEffect, useState } from "react";
import type { ApiClient } from "../foundation/apiClient";
import { isApiError } from "../foundation/apiError";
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
  const [state, setState] = useState<ClaimState>({ kind: "checking" });
  const id = user?.id ?? null;
  const email = user?.email ?? "";
  useEffect(() => {
    if (id === null) return;
    setState({ kind: "checking" });
    const controller = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const attempt = () => {
      claimComputer(client, { id, email }, controller.signal).then(
        (claim) =>
          setState(
            claim.result === "owned"
              ? { kind: "owned" }
              : { kind: "other", ownerEmail: claim.ownerEmail },
          ),
        (error: unknown) => {
          if (controller.signal.aborted) return;
          setState({ kind: "owned" });
          if (isApiError(error) && error.status === null) timer = setTimeout(attempt, retryMs);
        },
      );
    };
    attempt();
    return () => {
      controller.abort();
      clearTimeout(timer);
    };
  }, [client, id, email]);
  return state;
}
