/**
 * What the phone application gives the phone frame, and nothing more: the system's back gesture,
 * the addresses the system hands over, the in-app browser, and what the update check needs.
 * The application injects it as `TavroPhoneHost` before the page's script runs; the browser
 * tests inject a test host of the same shape.
 */
export interface PhoneHost {
  /** iOS leaves its in-app browser open after a return address; the frame closes it. */
  readonly os: "android" | "ios";
  /** The installed build number, compared with an update manifest's `versionCode`. */
  readonly build: number;
  /** The system's back gesture or button; the frame walks its page history back. */
  onBack(listener: () => void): () => void;
  /** Every address the system opens the application with while it runs. */
  onAddress(listener: (address: string) => void): () => void;
  /** The address the application was launched with, if any. */
  launchAddress(): Promise<string | null>;
  /** Opens the in-app browser; rejects when it cannot be opened. */
  openBrowser(address: string, toolbarColor: string): Promise<void>;
  closeBrowser(): Promise<void>;
  /** The user closed the in-app browser. */
  onBrowserClosed(listener: () => void): () => void;
  /** A JSON document read without cache, outside the page's own origin rules. */
  fetchJson(address: string): Promise<unknown>;
}

const METHODS = [
  "onBack",
  "onAddress",
  "launchAddress",
  "openBrowser",
  "closeBrowser",
  "onBrowserClosed",
  "fetchJson",
] as const;

/** The host the application injected, or null when there is none or it lacks a part. */
export function readPhoneHost(scope: object = globalThis): PhoneHost | null {
  try {
    const host = (scope as { TavroPhoneHost?: unknown }).TavroPhoneHost;
    if (typeof host !== "object" || host === null) return null;
    const record = host as Record<string, unknown>;
    if (record.os !== "android" && record.os !== "ios") return null;
    if (!Number.isSafeInteger(record.build)) return null;
    if (METHODS.some((name) => typeof record[name] !== "function")) return null;
    return host as PhoneHost;
  } catch {
    return null;
  }
}
