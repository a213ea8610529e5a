import { isAuthRetryableFetchError } from "@supabase/supabase-js";
import { type AuthClient, accountStorageKey } from "./authClient";
import { type UserRecord, userRecordOf } from "./userRecord";

/** The stored session's user, only when the auth service could not be reached to confirm it. */
export async function offlineUser(
  client: AuthClient,
  storage: Pick<Storage, "getItem">,
): Promise<UserRecord | null> {
  try {
    const { error } = await client.auth.getSession();
    if (!isAuthRetryableFetchError(error)) return null;
  } catch (thrown) {
    if (!isAuthRetryableFetchError(thrown)) return null;
  }
  try {
    const stored: unknown = JSON.parse(storage.getItem(accountStorageKey) ?? "null");
    const user =
      typeof stored === "object" && stored !== null ? (stored as { user?: unknown }).user : null;
    if (
      typeof user !== "object" ||
      user === null ||
      typeof (user as { id?: unknown }).id !== "string"
    )
      return null;
    return userRecordOf(user);
  } catch {
    return null;
  }
}
