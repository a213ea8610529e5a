import { describe, expect, it } from "vitest";
import { readPhoneHost } from "./phoneHost";

const whole = {
  os: "android",
  build: 7,
  onBack: () => undefined,
  onAddress: () => undefined,
  launchAddress: () => undefined,
  openBrowser: () => undefined,
  closeBrowser: () => undefined,
  onBrowserClosed: () => undefined,
  fetchJson: () => undefined,
};

describe("readPhoneHost", () => {
  it("takes a whole host", () => {
    expect(readPhoneHost({ TavroPhoneHost: whole })).toBe(whole);
  });

  it.each([
    ["no host", {}],
    ["another system", { TavroPhoneHost: { ...whole, os: "windows" } }],
    ["a build that is no integer", { TavroPhoneHost: { ...whole, build: "7" } }],
    ["a missing part", { TavroPhoneHost: { ...whole, openBrowser: undefined } }],
    ["a host that is no object", { TavroPhoneHost: "yes" }],
  ])("takes none for %s", (_case, scope) => {
    expect(readPhoneHost(scope)).toBeNull();
  });

  it("takes none when reading the host throws", () => {
    const scope = Object.defineProperty({}, "TavroPhoneHost", {
      get: () => {
        throw new Error("denied");
      },
    });
    expect(readPhoneHost(scope)).toBeNull();
  });
});
