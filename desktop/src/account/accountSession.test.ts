import {
  AuthApiError,
  type AuthChangeEvent,
  AuthRetryableFetchError,
  type Session,
} from "@supabase/supabase-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AccountSession, type SessionEnvironment } from "./accountSession";
import type { AuthClient } from "./authClient";

type Listener = (event: AuthChangeEvent, session: Session | null) => void;

const ana = {
  id: "u-ana",
  email: "ana@exemple.fr",
  app_metadata: { provider: "email" },
  user_metadata: {},
};
const session = { access_token: "t1", user: ana } as unknown as Session;

/** A stand-in for the auth client library: it emits changes as the real one does, synchronously. */
function fakeAuth() {
  const listeners: Listener[] = [];
  let current: Session | null = null;
  let sessionError: unknown = null;
  const emit = (event: AuthChangeEvent, value: Session | null) => {
    current = value;
    for (const listener of listeners) listener(event, value);
  };
  const auth = {
    onAuthStateChange: vi.fn((listener: Listener) => {
      listeners.push(listener);
      return { data: { subscription: { unsubscribe: () => undefined } } };
    }),
    initialize: vi.fn(async () => {
      queueMicrotask(() => emit("INITIAL_SESSION", current));
      return { error: null as unknown };
    }),
    getSession: vi.fn(async () => ({ data: { session: current }, error: sessionError })),
    verifyOtp: vi.fn(async () => {
      emit("SIGNED_IN", session);
      return { data: {}, error: null };
    }),
    updateUser: vi.fn(async () => {
      emit("USER_UPDATED", session);
      return { data: {}, error: null };
    }),
    signOut: vi.fn(async () => {
      emit("SIGNED_OUT", null);
      return { error: null };
    }),
    exchangeCodeForSession: vi.fn(async () => ({
      data: {},
      error: new AuthApiError("x", 400, "bad_code_verifier"),
    })),
    signInWithOAuth: vi.fn(async () => ({
      data: { url: "https://auth.example/authorize?x=1", provider: "google" },
      error: null,
    })),
  };
  const client = {
    auth,
    functions: { invoke: vi.fn() },
    rpc: vi.fn(async () => ({ data: { state: "none" }, error: null })),
  } as unknown as AuthClient;
  return {
    client,
    auth,
    emit,
    setStored: (value: Session | null) => {
      current = value;
    },
    failSessionReads: (error: unknown) => {
      sessionError = error;
    },
  };
}

function fakeEnvironment(address = "http://tavro.localhost/") {
  const items = new Map<string, string>();
  let location = address;
  const opened: string[] = [];
  const env: SessionEnvironment = {
    storage: {
      getItem: (key) => items.get(key) ?? null,
      setItem: (key, value) => void items.set(key, value),
      removeItem: (key) => void items.delete(key),
    },
    now: () => 1_000_000,
    location: () => new URL(location),
    replaceAddress: (next) => {
      location = next;
    },
    openWindow: (next) => void opened.push(next),
    fetch: vi.fn(),
  };
  return { env, items, opened, address: () => location };
}

const ready = {
  state: "ready",
  projectUrl: "https://localhost:8443",
  publishableKey: "sb_publishable_k",
} as const;

async function settle() {
  await vi.runAllTimersAsync();
}

describe("AccountSession", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function started(address?: string) {
    const fake = fakeAuth();
    const page = fakeEnvironment(address);
    const account = new AccountSession(ready, () => fake.client, page.env);
    account.subscribe(() => undefined);
    return { fake, page, account };
  }

  it("stays unconfigured without a client, and every operation says why", async () => {
    const account = new AccountSession({ state: "wrong", problem: "Clé fausse." }, () => {
      throw new Error("no client expected");
    });
    account.subscribe(() => undefined);
    expect(account.getState()).toEqual({ status: "unconfigured", problem: "Clé fausse." });
    expect(await account.sendCode("a@b.fr")).toMatch(
      /^Le projet Supabase n'est pas encore configuré/,
    );
    expect(await account.getAccessToken()).toBeNull();
  });

  it("reaches signed-out from loading when no session is stored, on a later turn", async () => {
    const { account } = started();
    expect(account.getState()).toEqual({ status: "loading" });
    await settle();
    expect(account.getState()).toEqual({ status: "signed-out", notice: null });
  });

  it("keeps signed-out while a verified reset code waits for its new password", async () => {
    const { account, fake } = started();
    await settle();
    expect(await account.verifyCodeForNewPassword("ana@exemple.fr", "123456")).toBeNull();
    await settle();
    expect(account.getState()).toEqual({ status: "signed-out", notice: null });

    expect(await account.setNewPassword("Soleil-2026!x")).toBeNull();
    await settle();
    expect(account.getState()).toMatchObject({
      status: "signed-in",
      offline: false,
      user: { id: "u-ana" },
    });
    const update = fake.auth.updateUser.mock.calls[0] as unknown as [
      { password: string; data: object },
    ];
    expect(update[0]).toEqual({
      password: "Soleil-2026!x",
      data: { tavro_password_set_at: "1970-01-01T00:16:40.000Z" },
    });
  });

  it("forgets the pending address when the reset code is refused", async () => {
    const { account, fake } = started();
    await settle();
    fake.auth.verifyOtp.mockResolvedValueOnce({
      data: {},
      error: new AuthApiError("x", 403, "otp_expired"),
    } as never);
    expect(await account.verifyCodeForNewPassword("ana@exemple.fr", "000000")).toMatch(
      /^Ce code n'est pas le bon/,
    );
    await account.verifyCode("ana@exemple.fr", "123456");
    await settle();
    expect(account.getState().status).toBe("signed-in");
  });

  it("keeps the farewell notice through a local sign-out", async () => {
    const { account, fake } = started();
    fake.setStored(session);
    await settle();
    expect(account.getState().status).toBe("signed-in");
    await account.farewell(new Date("2027-03-05T10:00:00Z"));
    await settle();
    expect(account.getState()).toEqual({
      status: "signed-out",
      notice:
        "Ton compte sera supprimé le 5 mars 2027. D'ici là, te reconnecter annule la suppression.",
    });
    expect(fake.auth.signOut).toHaveBeenCalledWith({ scope: "local" });
  });

  it("says the session closed when the sign-out came from elsewhere", async () => {
    const { account, fake } = started();
    fake.setStored(session);
    await settle();
    fake.emit("SIGNED_OUT", null);
    await settle();
    expect(account.getState()).toEqual({
      status: "signed-out",
      notice: "Ta session s'est fermée : reconnecte-toi.",
    });
  });

  it("clears the three stored keys by hand when the client cannot sign out", async () => {
    const { account, fake, page } = started();
    fake.setStored(session);
    await settle();
    for (const key of [
      "tavro-account",
      "tavro-account-user",
      "tavro-account-code-verifier",
      "tavro-account-provider-return",
    ]) {
      page.items.set(key, "x");
    }
    fake.auth.signOut.mockResolvedValueOnce({
      error: new AuthApiError("x", 500, "unexpected_failure"),
    } as never);
    await account.signOut();
    expect([...page.items.keys()]).toEqual([]);
    expect(account.getState()).toEqual({ status: "signed-out", notice: null });
  });

  it("signs in offline from storage only on the client's retryable network failure", async () => {
    const offline = started();
    offline.page.items.set("tavro-account", JSON.stringify({ user: ana }));
    offline.fake.failSessionReads(new AuthRetryableFetchError("Failed to fetch", 0));
    await settle();
    expect(offline.account.getState()).toMatchObject({
      status: "signed-in",
      offline: true,
      user: { email: "ana@exemple.fr" },
    });

    const refused = started();
    refused.page.items.set("tavro-account", JSON.stringify({ user: ana }));
    refused.fake.failSessionReads(
      new AuthApiError("refresh token revoked", 400, "refresh_token_not_found"),
    );
    await settle();
    expect(refused.account.getState()).toEqual({ status: "signed-out", notice: null });

    const unparsable = started();
    unparsable.page.items.set("tavro-account", "{not json");
    unparsable.fake.failSessionReads(new AuthRetryableFetchError("Failed to fetch", 0));
    await settle();
    expect(unparsable.account.getState()).toEqual({ status: "signed-out", notice: null });
  });

  it("words an error return on reload and removes its parameters from the address", async () => {
    const fake = fakeAuth();
    const page = fakeEnvironment(
      "http://tavro.localhost/?error=access_denied&error_description=Refus%C3%A9e&keep=1#error_code=x&tab=2",
    );
    fake.auth.initialize.mockImplementationOnce(async () => {
      queueMicrotask(() => fake.emit("INITIAL_SESSION", null));
      return { error: new AuthApiError("Refusée", 400, "access_denied") };
    });
    const account = new AccountSession(ready, () => fake.client, page.env);
    account.subscribe(() => undefined);
    await settle();
    expect(account.getState()).toEqual({ status: "signed-out", notice: "Refusée" });
    expect(page.address()).toBe("http://tavro.localhost/?keep=1#tab=2");
  });

  it("opens the authorise address as a new window inside the shell, asking Google to pick an account", async () => {
    const { account, fake, page } = started();
    await settle();
    expect(await account.browserSignIn("google")).toBeNull();
    expect(fake.auth.signInWithOAuth).toHaveBeenCalledWith({
      provider: "google",
      options: {
        redirectTo: "tavro://auth/callback",
        skipBrowserRedirect: true,
        queryParams: { prompt: "select_account" },
      },
    });
    expect(page.opened).toEqual(["https://auth.example/authorize?x=1"]);
    await account.browserSignIn("apple");
    expect(fake.auth.signInWithOAuth).toHaveBeenLastCalledWith({
      provider: "apple",
      options: { redirectTo: "tavro://auth/callback", skipBrowserRedirect: true },
    });
  });

  it("lets the client navigate on a plain web page, returning to the page's origin", async () => {
    const { account, fake, page } = started("https://localhost:8443/journal");
    await settle();
    await account.browserSignIn("apple");
    expect(fake.auth.signInWithOAuth).toHaveBeenCalledWith({
      provider: "apple",
      options: { redirectTo: "https://localhost:8443/", skipBrowserRedirect: false },
    });
    expect(page.opened).toEqual([]);
  });

  it("handles the phone's return addresses by their record", async () => {
    const { account, fake, page } = started("https://localhost/");
    await settle();
    const opener = vi.fn(async () => null);
    expect(await account.browserSignIn("google", opener)).toBeNull();
    expect(JSON.parse(page.items.get("tavro-account-provider-return") ?? "")).toEqual({
      flowId: null,
      since: 1_000_000,
    });

    expect(account.handleReturnAddress("tavro://auth/callback?code=c1", false)).toBe(true);
    expect(account.getState()).toEqual({ status: "loading" });
    await settle();
    expect(fake.auth.exchangeCodeForSession).toHaveBeenCalledWith("c1");
    expect(account.getState()).toEqual({
      status: "signed-out",
      notice: "La connexion n'a pas abouti : recommence.",
    });

    // The record was used up: an unexpected return is left alone, an expected one is worded.
    expect(account.handleReturnAddress("tavro://auth/callback?code=c2", false)).toBe(false);
    expect(account.handleReturnAddress("tavro://auth/callback?code=c2", true)).toBe(true);
    expect(account.getState()).toEqual({
      status: "signed-out",
      notice: "La connexion n'a pas abouti : recommence.",
    });
  });

  it("remembers a cancelled deletion after a fresh sign-in", async () => {
    const { account, fake } = started();
    await settle();
    (fake.client.rpc as ReturnType<typeof vi.fn>).mockResolvedValueOnce({
      data: { state: "cancelled", requestedAt: "2027-03-01T08:00:00Z" },
      error: null,
    });
    const seen = vi.fn();
    account.subscribeDeletion(seen);
    await account.verifyCode("ana@exemple.fr", "123456");
    await settle();
    expect(account.getCancelledDeletion()).toBe(Date.parse("2027-03-01T08:00:00Z"));
    expect(seen).toHaveBeenCalledTimes(1);
    account.forgetCancelledDeletion();
    expect(account.getCancelledDeletion()).toBeNull();
  });
});
