import { type AuthClient, accountStorageKey } from "./authClient";
import type { SessionEnvironment } from "./sessionEnvironment";

const companionKeys = [
  accountStorageKey,
  `${accountStorageKey}-user`,
  `${accountStorageKey}-code-verifier`,
];

/**
 * Ends the session on this computer only. True when the auth client did it (its change event
 * follows); false when the stored session had to be cleared by hand.
 */
export async function signOutLocally(
  client: AuthClient | null,
  storage: SessionEnvironment["storage"],
): Promise<boolean> {
  if (client) {
    try {
      const { error } = await client.auth.signOut({ scope: "local" });
      if (!error) return true;
    } catch {
      // Fall through to clearing the stored session by hand.
    }
  }
  for (const key of companionKeys) storage.removeItem(key);
  return false;
}
