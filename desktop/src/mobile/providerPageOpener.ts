import type { PhoneOpener } from "../account/accountSession";
import type { PhoneHost } from "./phoneHost";

/** A return still counts as expected this long after the user closed the in-app browser. */
export const CLOSED_GRACE_MS = 3000;
const INK = "#120d0a";
const cannotOpen =
  "La page de connexion ne s'ouvre pas sur ce téléphone : connecte-toi par e-mail.";

type Host = Pick<PhoneHost, "os" | "openBrowser" | "closeBrowser" | "onBrowserClosed">;

/** Part of the session this needs: the sign-in return, told whether the screen expects one. */
export interface ReturnHandler {
  handleReturnAddress(address: string, expected: boolean): boolean;
}

/**
 * Opens provider pages in the in-app browser and hands the addresses the system gives back to
 * the session, remembering whether a return is expected: while a provider page is open, and
 * for a short while after the user closed it (the return may come just after).
 */
export class ProviderPageOpener {
  private pending: (() => void) | null = null;
  private closedAt: number | null = null;
  private listening = false;

  constructor(
    private readonly host: Host,
    private readonly session: ReturnHandler,
    private readonly now: () => number = Date.now,
  ) {}

  /** Opens the page; `done` runs when the browser is closed or the return was handled. */
  async open(address: string, done: () => void): Promise<string | null> {
    if (!this.listening) {
      this.listening = true;
      this.host.onBrowserClosed(() => {
        const callback = this.pending;
        if (!callback) return;
        this.closedAt = this.now();
        this.pending = null;
        callback();
      });
    }
    this.pending = done;
    this.closedAt = null;
    try {
      await this.host.openBrowser(address, INK);
      return null;
    } catch {
      this.pending = null;
      return cannotOpen;
    }
  }

  /** The form's opener: its answer comes once the page is done with, or at once on a failure. */
  readonly opener: PhoneOpener = (address) =>
    new Promise((resolve) => {
      void this.open(address, () => resolve(null)).then((failure) => {
        if (failure !== null) resolve(failure);
      });
    });

  /** An address the system handed to the application. */
  handleAddress(address: string): void {
    const expected =
      this.pending !== null ||
      (this.closedAt !== null && this.now() - this.closedAt < CLOSED_GRACE_MS);
    if (!this.session.handleReturnAddress(address, expected)) return;
    const callback = this.pending;
    this.pending = null;
    this.closedAt = null;
    if (this.host.os === "ios") this.host.closeBrowser().catch(() => undefined);
    callback?.();
  }
}
