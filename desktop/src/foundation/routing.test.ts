import { describe, expect, it } from "vitest";
import { checkOrigin, isOwnPath } from "./origin";
import { buildRoutingContext, copyServiceBase, type RoutingContext, routeRequest } from "./routing";

describe("origin check", () => {
  it.each([
    ["https://api.tavro.example", "https://api.tavro.example"],
    ["  https://api.tavro.example/  ", "https://api.tavro.example"],
    ["https://localhost:8443", "https://localhost:8443"],
    ["HTTPS://API.Tavro.Example", "https://api.tavro.example"],
    ["", null],
    ["   ", null],
    ["http://api.tavro.example", null],
    ["https://user:secret@api.tavro.example", null],
    ["https://user@api.tavro.example", null],
    ["https://api.tavro.example/v1", null],
    ["https://api.tavro.example/?x=1", null],
    ["https://api.tavro.example/?", null],
    ["https://api.tavro.example/#top", null],
    ["api.tavro.example", null],
    ["tavro://localhost", null],
  ])("%j gives %j", (setting, expected) => {
    expect(checkOrigin(setting)).toBe(expected);
  });
});

describe("own-path test", () => {
  it.each([
    ["/api/health", true],
    ["/", true],
    ["/api/files/a?b=1#c", true],
    ["//evil.example/api", false],
    ["/\\evil.example/api", false],
    ["api/health", false],
    ["https://api.tavro.example/api", false],
    ["", false],
  ])("%j is own: %s", (address, expected) => {
    expect(isOwnPath(address)).toBe(expected);
  });
});

const shell: RoutingContext = buildRoutingContext({
  pageOrigin: "http://tavro.localhost",
  inApplication: true,
  nativeBuild: false,
  apiOriginSetting: "https://api.tavro.example",
  copyOriginSetting: "https://copy.tavro.example",
});
const preview: RoutingContext = buildRoutingContext({
  pageOrigin: "https://localhost:8443",
  inApplication: false,
  nativeBuild: false,
  apiOriginSetting: "https://api.tavro.example",
  copyOriginSetting: "https://localhost:8443",
});
const phone: RoutingContext = { ...preview, pageOrigin: "https://localhost", nativeBuild: true };
const checked: RoutingContext = { ...preview, ownPathsChecked: true };

describe("routing rule", () => {
  it.each([
    [
      "own path with the API origin",
      shell,
      "/api/rules",
      "https://api.tavro.example/api/rules",
      true,
      true,
    ],
    ["own path, local, not native", preview, "/api/rules", "/api/rules", false, false],
    ["own path, checked", checked, "/api/rules", "/api/rules", true, false],
    [
      "two slashes and a foreign host",
      shell,
      "//evil.example/x",
      "http://evil.example/x",
      false,
      true,
    ],
    [
      "absolute on the copy origin",
      shell,
      "https://copy.tavro.example/api/copy/x",
      "https://copy.tavro.example/api/copy/x",
      true,
      true,
    ],
    [
      "absolute on the API origin",
      shell,
      "https://api.tavro.example/api/x",
      "https://api.tavro.example/api/x",
      true,
      true,
    ],
    [
      "absolute foreign address",
      shell,
      "https://news.example/a",
      "https://news.example/a",
      false,
      true,
    ],
    ["relative address on the page", shell, "api/x", "http://tavro.localhost/api/x", false, false],
    [
      "own origin when paths are checked",
      checked,
      "https://localhost:8443/api/x",
      "https://localhost:8443/api/x",
      true,
      false,
    ],
    [
      "own origin on a native page",
      { ...checked, nativeBuild: true, serviceOrigins: [] },
      "https://localhost:8443/x",
      "https://localhost:8443/x",
      false,
      false,
    ],
    [
      "unresolvable against an opaque page",
      { ...shell, pageOrigin: "null" },
      "api/x",
      "api/x",
      false,
      true,
    ],
  ] as const)("%s", (_case, context, address, url, session, crossOrigin) => {
    expect(routeRequest(context, address)).toEqual({ kind: "fetch", url, session, crossOrigin });
  });

  it("refuses own paths in the phone application without an API origin", () => {
    expect(routeRequest(phone, "/api/rules")).toEqual({ kind: "refused" });
  });

  it("keeps the copy origin only when it passes the check", () => {
    const bad = buildRoutingContext({
      pageOrigin: "https://localhost:8443",
      inApplication: false,
      nativeBuild: false,
      apiOriginSetting: "",
      copyOriginSetting: "https://copy.tavro.example/path",
    });
    expect(bad.serviceOrigins).toEqual([]);
    expect(copyServiceBase(bad, "https://copy.tavro.example/path")).toBeNull();
    expect(copyServiceBase(preview, " https://localhost:8443/ ")).toBe("https://localhost:8443");
    expect(copyServiceBase(shell, "https://copy.tavro.example")).toBe("");
  });
});
