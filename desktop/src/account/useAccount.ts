import { useSyncExternalStore } from "react";
import { accountSession } from "./account";
import type { AccountState } from "./accountSession";

export function useAccount(): AccountState {
  return useSyncExternalStore(accountSession.subscribe, accountSession.getState);
}

/** The date of a just-cancelled deletion request, or null. */
export function useCancelledDeletion(): number | null {
  return useSyncExternalStore(
    accountSession.subscribeDeletion,
    accountSession.getCancelledDeletion,
  );
}
