import type { AuthChangeEvent, Session } from "@supabase/supabase-js";
import { isAuthRetryableFetchError } from "@supabase/supabase-js";
import { isInApplicationOrigin } from "../foundation/platformKind";
import type { TokenSource } from "../foundation/tokenSource";
import { accountDate } from "./accountDate";
import { type AuthClient, accountStorageKey } from "./authClient";
import {
  authCodeText,
  authErrorText,
  networkText,
  notCompletedText,
  sessionClosedText,
} from "./authErrorText";
import { notConfiguredText, type ProjectCheck } from "./project/projectCheck";
import {
  parseReturnAddress,
  providerReturnKey,
  returnAddress,
  validProviderReturn,
} from "./returnAddress";
import { type UserRecord, userRecordOf } from "./userRecord";

export type AccountState =
  | { readonly status: "unconfigured"; readonly problem: string | null }
  | { readonly status: "loading" }
  | { readonly status: "signed-out"; readonly notice: string | null }
  | { readonly status: "signed-in"; readonly user: UserRecord; readonly offline: boolean };

export type Provider = "google" | "apple";

/** Opens a provider page inside the phone frame; answers a failure text or null. */
export type PhoneOpener = (address: string) => Promise<string | null>;

export type ChangePasswordResult =
  | { readonly result: "done" }
  | { readonly result: "needs-code" }
  | { readonly result: "refused"; readonly text: string };

export type DeletionRequestResult =
  | { readonly result: "asked"; readonly eraseAfter: Date }
  | { readonly result: "needs-proof" }
  | { readonly result: "refused"; readonly text: string };

/** What the session needs from the page; the real page by default, a fake in tests. */
export interface SessionEnvironment {
  readonly storage: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  readonly now: () => number;
  readonly location: () => URL;
  readonly replaceAddress: (address: string) => void;
  readonly openWindow: (address: string) => void;
  readonly fetch: typeof fetch;
}

const providerCheckMs = 4000;
const companionKeys = [
  accountStorageKey,
  `${accountStorageKey}-user`,
  `${accountStorageKey}-code-verifier`,
];
const returnParameters = ["code", "error", "error_code", "error_description"];
const staleExchangeCodes = new Set([
  "pkce_code_verifier_not_found",
  "bad_code_verifier",
  "flow_state_not_found",
  "bad_oauth_state",
]);

function browserEnvironment(): SessionEnvironment {
  return {
    storage: {
      getItem: (key) => {
        try {
          return window.localStorage.getItem(key);
        } catch {
          return null;
        }
      },
      setItem: (key, value) => {
        try {
          window.localStorage.setItem(key, value);
        } catch {
          // A full or refused storage only loses the phone frame's pending mark.
        }
      },
      removeItem: (key) => {
        try {
          window.localStorage.removeItem(key);
        } catch {
          // Nothing to clear when storage is refused.
        }
      },
    },
    now: () => Date.now(),
    location: () => new URL(window.location.href),
    replaceAddress: (address) => window.history.replaceState(window.history.state, "", address),
    openWindow: (address) => {
      window.open(address, "_blank", "noopener");
    },
    fetch: (...args) => window.fetch(...args),
  };
}

function errorCode(error: unknown): string | null {
  if (typeof error !== "object" || error === null) return null;
  const code = (error as { code?: unknown }).code;
  return typeof code === "string" ? code : null;
}

export class AccountSession implements TokenSource {
  private state: AccountState;
  private readonly listeners = new Set<() => void>();
  private readonly deletionListeners = new Set<() => void>();
  private readonly client: AuthClient | null;
  private readonly env: SessionEnvironment;
  private readonly projectUrl: string;
  private readonly publishableKey: string;
  private started = false;
  private notice: string | null = null;
  private pendingNewPassword: string | null = null;
  private localSignOut = false;
  private codeExchange = false;
  private cancelledDeletion: number | null = null;

  constructor(
    check: ProjectCheck,
    makeClient: (url: string, key: string) => AuthClient,
    env?: SessionEnvironment,
  ) {
    this.env = env ?? browserEnvironment();
    if (check.state === "ready") {
      this.projectUrl = check.projectUrl;
      this.publishableKey = check.publishableKey;
      this.client = makeClient(check.projectUrl, check.publishableKey);
      this.state = { status: "loading" };
    } else {
      this.projectUrl = "";
      this.publishableKey = "";
      this.client = null;
      this.state = {
        status: "unconfigured",
        problem: check.state === "wrong" ? check.problem : null,
      };
    }
  }

  // Reading the state

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    this.start();
    return () => this.listeners.delete(listener);
  };

  readonly getState = (): AccountState => this.state;

  readonly getAccessToken = async (): Promise<string | null> => {
    if (!this.client) return null;
    try {
      const { data } = await this.client.auth.getSession();
      return data.session?.access_token ?? null;
    } catch {
      return null;
    }
  };

  readonly refresh = async (): Promise<string | null> => {
    if (!this.client) return null;
    try {
      const { data, error } = await this.client.auth.refreshSession();
      return error ? null : (data.session?.access_token ?? null);
    } catch {
      return null;
    }
  };

  clearNotice(): void {
    this.notice = null;
    if (this.state.status === "signed-out" && this.state.notice !== null)
      this.publish({ status: "signed-out", notice: null });
  }

  // Cancelled deletion, shown as a banner over the frame

  readonly subscribeDeletion = (listener: () => void): (() => void) => {
    this.deletionListeners.add(listener);
    return () => this.deletionListeners.delete(listener);
  };

  readonly getCancelledDeletion = (): number | null => this.cancelledDeletion;

  forgetCancelledDeletion(): void {
    this.setCancelledDeletion(null);
  }

  // Sign-in operations: null on success, else the text of the failure

  async sendCode(email: string): Promise<string | null> {
    return this.run((client) =>
      client.auth.signInWithOtp({ email, options: { shouldCreateUser: true } }),
    );
  }

  async verifyCode(email: string, token: string): Promise<string | null> {
    return this.run((client) => client.auth.verifyOtp({ email, token, type: "email" }));
  }

  async signInWithPassword(email: string, password: string): Promise<string | null> {
    return this.run((client) => client.auth.signInWithPassword({ email, password }));
  }

  async verifyCodeForNewPassword(email: string, token: string): Promise<string | null> {
    if (!this.client) return notConfiguredText;
    this.pendingNewPassword = email;
    const failure = await this.run((client) =>
      client.auth.verifyOtp({ email, token, type: "email" }),
    );
    if (failure !== null) this.pendingNewPassword = null;
    return failure;
  }

  async setNewPassword(password: string): Promise<string | null> {
    const failure = await this.run((client) =>
      client.auth.updateUser(this.passwordUpdate(password)),
    );
    if (failure !== null) return failure;
    this.pendingNewPassword = null;
    await this.publishCurrentSession();
    void this.deletionCheck();
    return null;
  }

  async cancelNewPassword(): Promise<void> {
    this.pendingNewPassword = null;
    await this.signOut();
  }

  async changePassword(password: string): Promise<ChangePasswordResult> {
    const client = this.client;
    if (!client) return { result: "refused", text: notConfiguredText };
    try {
      const { error } = await client.auth.updateUser(this.passwordUpdate(password));
      if (error) {
        const code = errorCode(error);
        if (code === "reauthentication_needed" || code === "reauth_nonce_missing")
          return { result: "needs-code" };
        return { result: "refused", text: authErrorText(error) };
      }
    } catch (error) {
      return { result: "refused", text: authErrorText(error) };
    }
    await this.publishCurrentSession();
    return { result: "done" };
  }

  /** Whether the project lets this provider in; only asked inside the phone frame. */
  async providerCheck(provider: Provider): Promise<string | null> {
    if (!this.client) return null;
    try {
      const answer = await this.env.fetch(`${this.projectUrl}/auth/v1/settings`, {
        headers: { apikey: this.publishableKey },
        signal: AbortSignal.timeout(providerCheckMs),
      });
      const body: unknown = await answer.json();
      const external =
        typeof body === "object" && body !== null
          ? (body as { external?: unknown }).external
          : null;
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

  async browserSignIn(provider: Provider, opener?: PhoneOpener): Promise<string | null> {
    const client = this.client;
    if (!client) return notConfiguredText;
    const page = this.env.location();
    const inShell =
      !opener &&
      isInApplicationOrigin(
        page.origin === "null" ? `${page.protocol}//${page.host}` : page.origin,
      );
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
        this.env.openWindow(data.url);
        return null;
      }
      const flowId = (data as { flowId?: unknown }).flowId;
      this.env.storage.setItem(
        providerReturnKey,
        JSON.stringify({
          flowId: typeof flowId === "string" ? flowId : null,
          since: this.env.now(),
        }),
      );
      const result = await (opener as PhoneOpener)(data.url);
      if (result !== null) this.env.storage.removeItem(providerReturnKey);
      return result;
    } catch (error) {
      return authErrorText(error);
    }
  }

  /** Handles an address the phone hands over; answers whether it was a sign-in return. */
  handleReturnAddress(address: string, expected: boolean): boolean {
    const parameters = parseReturnAddress(address);
    if (!parameters) return false;
    const record = validProviderReturn(this.env.storage.getItem(providerReturnKey), this.env.now());
    this.env.storage.removeItem(providerReturnKey);
    if (this.state.status === "signed-in") return false;
    if (!record) {
      if (!expected) return false;
      this.notice = notCompletedText;
      this.publish({ status: "signed-out", notice: this.notice });
      return true;
    }
    const client = this.client;
    if (!client) return false;
    this.start();
    if (parameters.code === null) {
      this.notice =
        parameters.errorDescription ?? authCodeText(parameters.errorCode) ?? notCompletedText;
      this.publish({ status: "signed-out", notice: this.notice });
      return true;
    }
    this.notice = null;
    this.codeExchange = true;
    this.publish({ status: "loading" });
    void this.exchange(client, parameters.code);
    return true;
  }

  async signOut(): Promise<void> {
    this.env.storage.removeItem(providerReturnKey);
    this.localSignOut = true;
    if (this.client) {
      try {
        const { error } = await this.client.auth.signOut({ scope: "local" });
        if (!error) return;
      } catch {
        // Fall through to clearing the stored session by hand.
      }
    }
    for (const key of companionKeys) this.env.storage.removeItem(key);
    this.localSignOut = false;
    this.publish({ status: "signed-out", notice: this.notice });
  }

  // Account deletion

  async requestDeletion(): Promise<DeletionRequestResult> {
    const client = this.client;
    if (!client) return { result: "refused", text: notConfiguredText };
    try {
      const { data, error } = await client.functions.invoke("account-deletion", {
        body: { action: "request" },
      });
      if (error) return await this.deletionFailure(error);
      const eraseAfter =
        typeof data === "object" && data !== null
          ? (data as { eraseAfter?: unknown }).eraseAfter
          : undefined;
      const instant = typeof eraseAfter === "string" ? Date.parse(eraseAfter) : Number.NaN;
      if (Number.isNaN(instant))
        return { result: "refused", text: "La suppression a répondu sans date : réessaie." };
      return { result: "asked", eraseAfter: new Date(instant) };
    } catch {
      return { result: "refused", text: "La suppression n'a pas pu être demandée : réessaie." };
    }
  }

  async farewell(eraseAfter: Date): Promise<void> {
    this.notice = `Ton compte sera supprimé le ${accountDate(eraseAfter)}. D'ici là, te reconnecter annule la suppression.`;
    await this.signOut();
  }

  async deletionCheck(): Promise<void> {
    if (!this.client) return;
    try {
      const { data, error } = await this.client.rpc("account_deletion_check");
      if (error || typeof data !== "object" || data === null) return;
      const { state, requestedAt } = data as { state?: unknown; requestedAt?: unknown };
      if (state !== "cancelled" || typeof requestedAt !== "string") return;
      const instant = Date.parse(requestedAt);
      if (!Number.isNaN(instant)) this.setCancelledDeletion(instant);
    } catch {
      // The check is a courtesy: it never reports anything.
    }
  }

  // Inner workings

  private start(): void {
    const client = this.client;
    if (this.started || !client || this.state.status !== "loading") return;
    this.started = true;
    client.auth.onAuthStateChange((event, session) => {
      setTimeout(() => void this.handleChange(event, session), 0);
    });
    void this.initialise(client);
  }

  private async initialise(client: AuthClient): Promise<void> {
    let error: unknown = null;
    try {
      ({ error } = await client.auth.initialize());
    } catch (thrown) {
      error = thrown;
    }
    if (!error) return;
    this.notice = authErrorText(error);
    this.removeReturnParameters();
    if (this.state.status === "signed-out")
      this.publish({ status: "signed-out", notice: this.notice });
  }

  private removeReturnParameters(): void {
    const address = this.env.location();
    for (const key of returnParameters) address.searchParams.delete(key);
    const fragment = new URLSearchParams(address.hash.replace(/^#/, ""));
    for (const key of returnParameters.slice(1)) fragment.delete(key);
    const rest = fragment.toString();
    address.hash = rest === "" ? "" : `#${rest}`;
    this.env.replaceAddress(address.toString());
  }

  private async handleChange(event: AuthChangeEvent, session: Session | null): Promise<void> {
    if (session) {
      if (this.pendingNewPassword !== null) return;
      this.notice = null;
      this.publish({ status: "signed-in", user: userRecordOf(session.user), offline: false });
      if (event === "SIGNED_IN") void this.deletionCheck();
      return;
    }
    if (event === "SIGNED_OUT") {
      if (!this.localSignOut) this.notice = sessionClosedText;
      this.localSignOut = false;
      this.publish({ status: "signed-out", notice: this.notice });
      return;
    }
    if (event === "INITIAL_SESSION" && !this.codeExchange) {
      const user = await this.offlineUser();
      this.publish(
        user
          ? { status: "signed-in", user, offline: true }
          : { status: "signed-out", notice: this.notice },
      );
    }
  }

  /** The stored session's user, only when the auth service could not be reached to confirm it. */
  private async offlineUser(): Promise<UserRecord | null> {
    if (!this.client) return null;
    try {
      const { error } = await this.client.auth.getSession();
      if (!isAuthRetryableFetchError(error)) return null;
    } catch (thrown) {
      if (!isAuthRetryableFetchError(thrown)) return null;
    }
    try {
      const stored: unknown = JSON.parse(this.env.storage.getItem(accountStorageKey) ?? "null");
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

  private async exchange(client: AuthClient, code: string): Promise<void> {
    try {
      const { error } = await client.auth.exchangeCodeForSession(code);
      if (error) {
        const known = errorCode(error);
        this.notice =
          known !== null && staleExchangeCodes.has(known) ? notCompletedText : authErrorText(error);
        this.publish({ status: "signed-out", notice: this.notice });
      }
    } catch {
      this.notice = notCompletedText;
      this.publish({ status: "signed-out", notice: this.notice });
    } finally {
      this.codeExchange = false;
    }
  }

  private async publishCurrentSession(): Promise<void> {
    if (!this.client) return;
    try {
      const { data } = await this.client.auth.getSession();
      if (!data.session) return;
      this.notice = null;
      this.publish({ status: "signed-in", user: userRecordOf(data.session.user), offline: false });
    } catch {
      // The next auth change publishes the session.
    }
  }

  private passwordUpdate(password: string) {
    return { password, data: { tavro_password_set_at: new Date(this.env.now()).toISOString() } };
  }

  private async run(
    call: (client: AuthClient) => Promise<{ error: unknown }>,
  ): Promise<string | null> {
    if (!this.client) return notConfiguredText;
    try {
      const { error } = await call(this.client);
      return error ? authErrorText(error) : null;
    } catch (error) {
      return authErrorText(error);
    }
  }

  private async deletionFailure(error: unknown): Promise<DeletionRequestResult> {
    const name =
      typeof error === "object" && error !== null ? (error as { name?: unknown }).name : null;
    if (name === "FunctionsFetchError" || name === "FunctionsRelayError")
      return { result: "refused", text: networkText };
    const context = (error as { context?: unknown }).context;
    if (name !== "FunctionsHttpError" || !(context instanceof Response)) {
      return { result: "refused", text: "La suppression n'a pas pu être demandée : réessaie." };
    }
    if (context.status === 404) {
      return {
        result: "refused",
        text: "La suppression n'est pas disponible pour l'instant : réessaie plus tard.",
      };
    }
    let body: unknown = null;
    try {
      body = await context.json();
    } catch {
      body = null;
    }
    if (typeof body === "object" && body !== null) {
      const { code, error: text } = body as { code?: unknown; error?: unknown };
      if (code === "proof_needed") return { result: "needs-proof" };
      if (typeof text === "string") return { result: "refused", text };
    }
    return { result: "refused", text: `La suppression a répondu ${context.status} : réessaie.` };
  }

  private setCancelledDeletion(at: number | null): void {
    this.cancelledDeletion = at;
    for (const listener of [...this.deletionListeners]) listener();
  }

  private publish(next: AccountState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }
}
