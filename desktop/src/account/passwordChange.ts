import type { AuthClient } from "./authClient";
import { authErrorCode } from "./authErrorCode";
import { authErrorText } from "./authErrorText";

export type ChangePasswordResult =
  | { readonly result: "done" }
  | { readonly result: "needs-code" }
  | { readonly result: "refused"; readonly text: string };

/** The password change, with the time it was set kept beside the account. */
export function passwordUpdate(password: string, now: number) {
  return { password, data: { tavro_password_set_at: new Date(now).toISOString() } };
}

/** Sets a signed-in user's password; a change that needs a fresh code says so. */
export async function updatePassword(
  client: AuthClient,
  password: string,
  now: number,
): Promise<ChangePasswordResult> {
  try {
    const { error } = await client.auth.updateUser(passwordUpdate(password, now));
    if (error) {
      const code = authErrorCode(error);
      if (code === "reauthentication_needed" || code === "reauth_nonce_missing")
        return { result: "needs-code" };
      return { result: "refused", text: authErrorText(error) };
    }
  } catch (error) {
    return { result: "refused", text: authErrorText(error) };
  }
  return { result: "done" };
}
