/** Where the bearer token comes from; the account session provides one once it exists. */
export interface TokenSource {
  /** The current access token, or null when signed out or unconfigured. */
  getAccessToken(): Promise<string | null>;
  /** Asks the auth service for a new session; gives its access token, or null. */
  refresh(): Promise<string | null>;
}

/** Before any session exists every request is plain. */
export const signedOutTokenSource: TokenSource = {
  getAccessToken: async () => null,
  refresh: async () => null,
};
