import { isInApplicationOrigin } from "../foundation/platformKind";
import type { AuthClient } from "./authClient";
import { authErrorText } from "./authErrorText";
import { providerReturnKey, returnAddress } from "./returnAddress";
import type { SessionEnvironment } from "./sessionEnvironment";

export type Provider = "google" | "apple";

/** Opens a provider page inside the phone frame; answers a failure text or null. */
export type PhoneOpener = (address: string) => Promise<string | null>;

const providerCheckMs = 4000;

/** Whether the project refuses this provider: its text, or null when it lets it in or cannot say. */
export async function providerRefusal(
  env: SessionEnvironment,
  projectUrl: string,
  publishableKey: string,
  provider: Provider,
): Promise<string | null> {
  try {
    const answer = await env.fetch(`${projectUrl}/auth/v1/settings`, {
      headers: { apikey: publishableKey },
      signal: AbortSignal.timeout(providerCheckMs),
    });
    const body: unknown = await answer.json();
    const external =
      typeof body === "object" && body !== null ? (body as { external?: unknown }).external : null;
    if (
      typeof external === "object" &&
      external !== null &&
      (external as Record<string, unknown>)[provider] === false
    ) {
      return "Cette façon de te connecter n'est pas disponible pour l'instant : choisis-en une autre.";
    }
  } catch {
    // No answer is no objection: the sign-in itself will say what is wrong.
  }
  return null;
}

/**
 * Starts a provider's sign-in: the page itself goes there on a plain page, the system browser
 * opens it in the shell, the phone frame's opener otherwise. Answers a failure text or null.
 */
export async function openProviderSignIn(
  client: AuthClient,
  env: SessionEnvironment,
  provider: Provider,
  opener?: PhoneOpener,
): Promise<string | null> {
  const page = env.location();
  const inShell =
    !opener &&
    isInApplicationOrigin(page.origin === "null" ? `${page.protocol}//${page.host}` : page.origin);
  const plainPage = !opener && !inShell;
  try {
    const { data, error } = await client.auth.signInWithOAuth({
      provider,
      options: {
        redirectTo: plainPage ? `${page.origin}/` : returnAddress,
        skipBrowserRedirect: !plainPage,
        ...(provider === "google" ? { queryParams: { prompt: "select_account" } } : {}),
      },
    });
    if (error) return authErrorText(error);
    if (plainPage) return null;
    if (inShell) {
      env.openWindow(data.url);
      return null;
    }
    const flowId = (data as { flowId?: unknown }).flowId;
    env.storage.setItem(
      providerReturnKey,
      JSON.stringify({
        flowId: typeof flowId === "string" ? flowId : null,
        since: env.now(),
      }),
    );
    const result = await (opener as PhoneOpener)(data.url);
    if (result !== null) env.storage.removeItem(providerReturnKey);
    return result;
  } catch (error) {
    return authErrorText(error);
  }
}
