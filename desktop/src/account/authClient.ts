import { createClient, type SupabaseClient } from "@supabase/supabase-js";

/** The parts of the auth client library the account session uses (a fake stands in for it in tests). */
export type AuthClient = Pick<SupabaseClient, "auth" | "functions" | "rpc"> &
  Partial<Pick<SupabaseClient, "storage">>;

export const accountStorageKey = "tavro-account";

export function createAuthClient(projectUrl: string, publishableKey: string): AuthClient {
  return createClient(projectUrl, publishableKey, {
    auth: {
      flowType: "pkce",
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: true,
      storageKey: accountStorageKey,
    },
  });
}
