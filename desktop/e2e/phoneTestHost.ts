import type { BrowserContext, Page } from "playwright-core";

// The phone application's host as the browser tests play it: the native bridge's flag, and a
// `TavroPhoneHost` whose in-app browser is a popup of the same context (so the engine's relay
// applies to it), with the test in charge of what the system would do: hand an address over,
// close the browser as the user would, make the back gesture.

declare global {
  interface Window {
    phoneTestHost: {
      /** Every address the in-app browser opened, with its toolbar colour. */
      opened: [string, string][];
      /** Times the frame asked the in-app browser to close. */
      closedByFrame: number;
      handAddress(address: string): void;
      closeByUser(): void;
      back(): void;
    };
  }
}

export async function installPhoneTestHost(
  context: BrowserContext,
  os: "android" | "ios" = "android",
): Promise<void> {
  await context.addInitScript((system) => {
    const listeners = { back: [], address: [], closed: [] } as Record<string, (() => void)[]>;
    const add = (kind: string, listener: () => void) => {
      listeners[kind]?.push(listener);
      return () => {
        listeners[kind] = (listeners[kind] ?? []).filter((entry) => entry !== listener);
      };
    };
    const fire = (kind: string, ...args: unknown[]) => {
      for (const listener of [...(listeners[kind] ?? [])])
        (listener as (...a: unknown[]) => void)(...args);
    };
    let browser: Window | null = null;
    const test: Window["phoneTestHost"] = {
      opened: [],
      closedByFrame: 0,
      handAddress: (address) => fire("address", address),
      closeByUser: () => {
        browser?.close();
        browser = null;
        fire("closed");
      },
      back: () => fire("back"),
    };
    Object.assign(window, {
      phoneTestHost: test,
      Capacitor: { isNativePlatform: () => true },
      TavroPhoneHost: {
        os: system,
        build: 20,
        onBack: (listener: () => void) => add("back", listener),
        onAddress: (listener: () => void) => add("address", listener),
        launchAddress: async () => null,
        openBrowser: async (address: string, toolbarColor: string) => {
          test.opened.push([address, toolbarColor]);
          browser = window.open(address, "_blank");
          if (!browser) throw new Error("no in-app browser");
        },
        closeBrowser: async () => {
          test.closedByFrame += 1;
          browser?.close();
          browser = null;
        },
        onBrowserClosed: (listener: () => void) => add("closed", listener),
        fetchJson: async (address: string) => (await fetch(address, { cache: "no-store" })).json(),
      },
    });
  }, os);
}

/** The system's back gesture, as the host reports it to the page. */
export function backGesture(page: Page): Promise<void> {
  return page.evaluate(() => window.phoneTestHost.back());
}
