import type { AuthChangeEvent, Session } from "@supabase/supabase-js";
import type { TokenSource } from "../foundation/tokenSource";
import { accountDate } from "./accountDate";
import {
  cancelledDeletionAt,
  type DeletionRequestResult,
  requestAccountDeletion,
} from "./accountDeletion";
import type { AuthClient } from "./authClient";
import { authCodeText, authErrorText, notCompletedText, sessionClosedText } from "./authErrorText";
import { DeletionBanner } from "./deletionBanner";
import { signOutLocally } from "./localSignOut";
import { offlineUser } from "./offlineUser";
import { type ChangePasswordResult, passwordUpdate, updatePassword } from "./passwordChange";
import { notConfiguredText, type ProjectCheck } from "./project/projectCheck";
import {
  openProviderSignIn,
  type PhoneOpener,
  type Provider,
  providerRefusal,
} from "./providerSignIn";
import { parseReturnAddress, providerReturnKey, validProviderReturn } from "./returnAddress";
import { exchangeReturnCode, removeReturnParameters } from "./returnCode";
import { browserEnvironment, type SessionEnvironment } from "./sessionEnvironment";
import { accessToken, refreshedToken } from "./sessionToken";
import { type UserRecord, userRecordOf } from "./userRecord";

export type { DeletionRequestResult } from "./accountDeletion";
export type { ChangePasswordResult } from "./passwordChange";
export type { PhoneOpener, Provider } from "./providerSignIn";
export type { SessionEnvironment } from "./sessionEnvironment";

export type AccountState =
  | { readonly status: "unconfigured"; readonly problem: string | null }
  | { readonly status: "loading" }
  | { readonly status: "signed-out"; readonly notice: string | null }
  | { readonly status: "signed-in"; readonly user: UserRecord; readonly offline: boolean };

export class AccountSession implements TokenSource {
  private state: AccountState;
  private readonly listeners = new Set<() => void>();
  private readonly deletion = new DeletionBanner();
  private readonly client: AuthClient | null;
  private readonly env: SessionEnvironment;
  private readonly projectUrl: string;
  private readonly publishableKey: string;
  private started = false;
  private notice: string | null = null;
  private pendingNewPassword: string | null = null;
  private localSignOut = false;
  private codeExchange = false;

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

  readonly getAccessToken = async (): Promise<string | null> =>
    this.client ? accessToken(this.client) : null;

  readonly refresh = async (): Promise<string | null> =>
    this.client ? refreshedToken(this.client) : null;

  /** The auth project's file storage, where the profile photo lives; null without a project. */
  readonly storage = () => this.client?.storage ?? null;

  clearNotice(): void {
    this.notice = null;
    if (this.state.status === "signed-out" && this.state.notice !== null)
      this.publish({ status: "signed-out", notice: null });
  }

  // Cancelled deletion, shown as a banner over the frame

  readonly subscribeDeletion = this.deletion.subscribe;

  readonly getCancelledDeletion = this.deletion.get;

  forgetCancelledDeletion(): void {
    this.deletion.set(null);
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
      client.auth.updateUser(passwordUpdate(password, this.env.now())),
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
    if (!this.client) return { result: "refused", text: notConfiguredText };
    const result = await updatePassword(this.client, password, this.env.now());
    if (result.result === "done") await this.publishCurrentSession();
    return result;
  }

  /** Whether the project lets this provider in; only asked inside the phone frame. */
  async providerCheck(provider: Provider): Promise<string | null> {
    if (!this.client) return null;
    return providerRefusal(this.env, this.projectUrl, this.publishableKey, provider);
  }

  async browserSignIn(provider: Provider, opener?: PhoneOpener): Promise<string | null> {
    if (!this.client) return notConfiguredText;
    return openProviderSignIn(this.client, this.env, provider, opener);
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
    if (await signOutLocally(this.client, this.env.storage)) return;
    this.localSignOut = false;
    this.publish({ status: "signed-out", notice: this.notice });
  }

  // Account deletion

  async requestDeletion(): Promise<DeletionRequestResult> {
    if (!this.client) return { result: "refused", text: notConfiguredText };
    return requestAccountDeletion(this.client);
  }

  async farewell(eraseAfter: Date): Promise<void> {
    this.notice = `Ton compte sera supprimé le ${accountDate(eraseAfter)}. D'ici là, te reconnecter annule la suppression.`;
    await this.signOut();
  }

  async deletionCheck(): Promise<void> {
    if (!this.client) return;
    const at = await cancelledDeletionAt(this.client);
    if (at !== null) this.deletion.set(at);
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
    removeReturnParameters(this.env);
    if (this.state.status === "signed-out")
      this.publish({ status: "signed-out", notice: this.notice });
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
      const user = this.client ? await offlineUser(this.client, this.env.storage) : null;
      this.publish(
        user
          ? { status: "signed-in", user, offline: true }
          : { status: "signed-out", notice: this.notice },
      );
    }
  }

  private async exchange(client: AuthClient, code: string): Promise<void> {
    const failure = await exchangeReturnCode(client, code);
    if (failure !== null) {
      this.notice = failure;
      this.publish({ status: "signed-out", notice: this.notice });
    }
    this.codeExchange = false;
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

  private publish(next: AccountState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }
}
