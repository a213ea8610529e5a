import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { Agent, fetch as undiciFetch } from "undici";
import { expect, inject } from "vitest";
import { ApiClient } from "../../src/foundation/apiClient";
import { ApiError } from "../../src/foundation/apiError";
import { buildRoutingContext } from "../../src/foundation/routing";
import type { TokenSource } from "../../src/foundation/tokenSource";
import { engineTool } from "../engineProcess";

// Helpers for contract files: the running engine's origin, a fetch that trusts its certificate,
// its command-line tools, the auth client configured as the interface configures it, and the
// service client as the desktop shell builds it.

export const engineOrigin = inject("engineOrigin");
export const engineDataDir = inject("engineDataDir");

const settings = JSON.parse(
  readFileSync(resolve(__dirname, "..", "..", "..", "config", "local.json"), "utf8"),
);
export const publishableKey: string = settings.auth.publishableKey;

const dispatcher = new Agent({
  connect: { ca: readFileSync(join(engineDataDir, "tls", "cert.pem"), "utf8") },
});

// Node's own FormData is not the undici package's: encode it first, as a browser would send it.
async function encodeForm(init?: RequestInit): Promise<RequestInit | undefined> {
  if (!(init?.body instanceof FormData)) return init;
  const encoded = new Request("https://localhost/", { method: "POST", body: init.body });
  const headers = new Headers(init.headers);
  headers.set("content-type", encoded.headers.get("content-type") ?? "");
  return { ...init, headers, body: new Uint8Array(await encoded.arrayBuffer()) };
}

export const engineFetch = (async (input: string | URL | Request, init?: RequestInit) =>
  undiciFetch(
    input as never,
    { ...((await encodeForm(init)) as object), dispatcher } as never,
  )) as unknown as typeof fetch;

export function tool(...args: string[]): string {
  return engineTool(engineDataDir, args);
}

export class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

// Node 20 has no WebSocket; nothing here opens a realtime channel.
class NoSocket {
  readyState = 3;
  close() {}
  send() {}
}

export function authClient(storage = new MemoryStorage()): {
  client: SupabaseClient;
  storage: MemoryStorage;
} {
  const client = createClient(engineOrigin, publishableKey, {
    auth: {
      flowType: "pkce",
      persistSession: true,
      autoRefreshToken: false,
      detectSessionInUrl: false,
      storageKey: "tavro-account",
      storage,
    },
    global: { fetch: engineFetch },
    realtime: { transport: NoSocket as never },
  });
  return { client, storage };
}

let counter = 0;
export function uniqueEmail(tag: string): string {
  counter += 1;
  return `${tag}-${Date.now()}-${counter}@exemple.fr`;
}

export function present<T>(value: T | null | undefined): T {
  if (value === null || value === undefined) throw new Error("expected a value");
  return value;
}

/** The client as the desktop shell builds it, with the running engine as its service. */
export function shellClient(tokens?: TokenSource): ApiClient {
  return new ApiClient({
    routing: buildRoutingContext({
      pageOrigin: "http://tavro.localhost",
      inApplication: true,
      nativeBuild: false,
      apiOriginSetting: engineOrigin,
      copyOriginSetting: engineOrigin,
    }),
    silentText: "Le serveur de Tavro ne répond pas.",
    fetch: engineFetch,
    tokens,
  });
}

const password = "Tavro-essai-2026!";

/** The shell's client signed in as a new user, whose library is seeded when asked. */
export async function signedInClient(tag: string, library: "empty" | "seeded"): Promise<ApiClient> {
  const email = uniqueEmail(tag);
  const userId = tool("user", "create", "--email", email, "--password", password);
  if (library === "seeded") tool("seed", "strategies", "--user", userId);
  const { client: auth } = authClient();
  const { data, error } = await auth.auth.signInWithPassword({ email, password });
  expect(error).toBeNull();
  const token = present(data.session).access_token;
  return shellClient({ getAccessToken: async () => token, refresh: async () => null });
}

/** The service's refusal of a call that must fail. */
export async function failure(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise;
  } catch (error) {
    if (error instanceof ApiError) return error;
    throw error;
  }
  throw new Error("the call succeeded");
}
