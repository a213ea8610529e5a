import type { AuthClient } from "./authClient";

/** The stored session's access token; null when there is none or it cannot be read. */
export async function accessToken(client: AuthClient): Promise<string | null> {
  try {
    const { data } = await client.auth.getSession();
    return data.session?.access_token ?? null;
  } catch {
    return null;
  }
}

/** A fresh access token from the auth service; null when the session cannot be renewed. */
export async function refreshedToken(client: AuthClient): Promise<string | null> {
  try {
    const { data, error } = await client.auth.refreshSession();
    return error ? null : (data.session?.access_token ?? null);
  } catch {
    return null;
  }
}
