import { describe, expect, it, vi } from "vitest";
import { ProviderPageOpener } from "./providerPageOpener";

function stage(os: "android" | "ios" = "android", opens = true) {
  let closed: (() => void) | null = null;
  const host = {
    os,
    openBrowser: vi.fn(async () => {
      if (!opens) throw new Error("no browser");
    }),
    closeBrowser: vi.fn(async () => undefined),
    onBrowserClosed: vi.fn((listener: () => void) => {
      closed = listener;
      return () => undefined;
    }),
  };
  const calls: [string, boolean][] = [];
  let handles = true;
  const session = {
    handleReturnAddress: (address: string, expected: boolean) => {
      calls.push([address, expected]);
      return handles;
    },
  };
  let now = 1_000_000;
  const opener = new ProviderPageOpener(host, session, () => now);
  return {
    host,
    calls,
    opener,
    closeBrowser: () => closed?.(),
    wait: (ms: number) => {
      now += ms;
    },
    refuse: () => {
      handles = false;
    },
  };
}

const address = "tavro://auth/callback?code=abc";

describe("ProviderPageOpener", () => {
  it("opens the page with the ink as toolbar colour and completes on the return", async () => {
    const { host, calls, opener } = stage();
    const done = vi.fn();
    expect(await opener.open("https://provider/authorize", done)).toBeNull();
    expect(host.openBrowser).toHaveBeenCalledWith("https://provider/authorize", "#120d0a");
    opener.handleAddress(address);
    expect(calls).toEqual([[address, true]]);
    expect(done).toHaveBeenCalledTimes(1);
    expect(host.closeBrowser).not.toHaveBeenCalled();
    opener.handleAddress(address);
    expect(calls[1]).toEqual([address, false]);
  });

  it.each([
    [2000, true],
    [2999, true],
    [3000, false],
    [5000, false],
  ])("a return %i ms after the user closed the browser is expected: %s", async (ms, expected) => {
    const { calls, opener, closeBrowser, wait } = stage();
    const done = vi.fn();
    await opener.open("https://provider/authorize", done);
    closeBrowser();
    expect(done).toHaveBeenCalledTimes(1);
    wait(ms);
    opener.handleAddress(address);
    expect(calls).toEqual([[address, expected]]);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it("closes the in-app browser on iOS once the return is handled, not for other addresses", async () => {
    const { host, opener, refuse } = stage("ios");
    await opener.open("https://provider/authorize", () => undefined);
    refuse();
    opener.handleAddress("tavro://elsewhere");
    expect(host.closeBrowser).not.toHaveBeenCalled();
    const second = stage("ios");
    await second.opener.open("https://provider/authorize", () => undefined);
    second.opener.handleAddress(address);
    expect(second.host.closeBrowser).toHaveBeenCalledTimes(1);
  });

  it("says so when the browser cannot open, and expects no return then", async () => {
    const { calls, opener } = stage("android", false);
    await expect(opener.opener("https://provider/authorize")).resolves.toBe(
      "La page de connexion ne s'ouvre pas sur ce téléphone : connecte-toi par e-mail.",
    );
    opener.handleAddress(address);
    expect(calls).toEqual([[address, false]]);
  });

  it("answers the form's opener when the page is done with, and listens to closing once", async () => {
    const { host, opener, closeBrowser } = stage();
    const first = opener.opener("https://provider/a");
    await Promise.resolve();
    closeBrowser();
    await expect(first).resolves.toBeNull();
    const second = opener.opener("https://provider/b");
    await Promise.resolve();
    opener.handleAddress(address);
    await expect(second).resolves.toBeNull();
    expect(host.onBrowserClosed).toHaveBeenCalledTimes(1);
  });
});
