import type { AuthClient } from "./authClient";
import { authErrorCode } from "./authErrorCode";
import { authErrorText, notCompletedText } from "./authErrorText";
import type { SessionEnvironment } from "./sessionEnvironment";

const returnParameters = ["code", "error", "error_code", "error_description"];
// A code whose sign-in was started elsewhere or has expired: the trader just starts again.
const staleExchangeCodes = new Set([
  "pkce_code_verifier_not_found",
  "bad_code_verifier",
  "flow_state_not_found",
  "bad_oauth_state",
]);

/** Trades a provider's returned code for a session; null on success, else the text to show. */
export async function exchangeReturnCode(client: AuthClient, code: string): Promise<string | null> {
  try {
    const { error } = await client.auth.exchangeCodeForSession(code);
    if (!error) return null;
    const known = authErrorCode(error);
    return known !== null && staleExchangeCodes.has(known)
      ? notCompletedText
      : authErrorText(error);
  } catch {
    return notCompletedText;
  }
}

/** Takes a provider's return out of the address, so a reload does not replay it. */
export function removeReturnParameters(env: SessionEnvironment): void {
  const address = env.location();
  for (const key of returnParameters) address.searchParams.delete(key);
  const fragment = new URLSearchParams(address.hash.replace(/^#/, ""));
  for (const key of returnParameters.slice(1)) fragment.delete(key);
  const rest = fragment.toString();
  address.hash = rest === "" ? "" : `#${rest}`;
  env.replaceAddress(address.toString());
}
