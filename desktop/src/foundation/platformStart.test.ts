import { describe, expect, it } from "vitest";
import { capitalise } from "./capitalise";
import { decidePlatformKind, readNativeBridge } from "./platformKind";
import { startPlatform } from "./platformStart";

const settings = {
  apiOriginSetting: "https://api.tavro.example",
  copyOriginSetting: "https://copy.tavro.example",
  web: false,
  phonePreview: false,
};

describe("platform kind", () => {
  it.each([
    [{ web: true, native: true, phonePreview: true, inApplication: true }, "web"],
    [{ web: false, native: true, phonePreview: false, inApplication: true }, "phone"],
    [{ web: false, native: false, phonePreview: true, inApplication: false }, "phone"],
    [{ web: false, native: false, phonePreview: false, inApplication: true }, "windows"],
    [{ web: false, native: false, phonePreview: false, inApplication: false }, "preview"],
  ] as const)("%o gives %s", (inputs, kind) => {
    expect(decidePlatformKind(inputs)).toBe(kind);
  });

  it.each(["http://tavro.localhost", "tavro://localhost"])(
    "the shell's origin %s is windows with the remote service",
    (pageOrigin) => {
      const platform = startPlatform({ ...settings, pageOrigin, native: false });
      expect(platform).toMatchObject({ kind: "windows", remote: true, narrowLayout: false });
      expect(platform.routing.apiOrigin).toBe("https://api.tavro.example");
      expect(platform.copyServiceBase).toBe("");
      expect(platform.wording.silent).toBe("Le serveur de Tavro ne répond pas.");
      expect(platform.wording.sessionPlace).toBe("ce poste");
      expect(platform.wording.notifications).toBe("Notifications de Windows");
    },
  );

  it("the shell's origin with the local engine keeps the remote routing and says the data is here", () => {
    const platform = startPlatform({
      ...settings,
      apiOriginSetting: "https://localhost:8443",
      pageOrigin: "tavro://localhost",
      native: false,
    });
    expect(platform).toMatchObject({ kind: "windows", remote: true });
    expect(platform.routing.apiOrigin).toBe("https://localhost:8443");
    expect(platform.wording).toMatchObject({
      keptOn: "sur ce poste",
      strategies: "tes stratégies restent sur ce poste",
      unreachable: "Moteur injoignable",
      notifications: "Notifications de Windows",
    });
  });

  it("any other origin is the preview, with no API origin and the local wording", () => {
    const platform = startPlatform({
      ...settings,
      pageOrigin: "https://localhost:8443",
      native: false,
    });
    expect(platform).toMatchObject({ kind: "preview", remote: false, previewWithoutService: true });
    expect(platform.routing.apiOrigin).toBeNull();
    expect(platform.copyServiceBase).toBe("https://copy.tavro.example");
    expect(platform.wording).toMatchObject({
      dataPlace: "ce poste",
      silent: "Le moteur ne répond pas.",
      unreachable: "Moteur injoignable",
      software: "le logiciel",
    });
  });

  it("the phone bridge gives phone whatever the origin", () => {
    for (const pageOrigin of [
      "http://tavro.localhost",
      "https://localhost",
      "capacitor://localhost",
    ]) {
      const platform = startPlatform({ ...settings, pageOrigin, native: true });
      expect(platform.kind).toBe("phone");
      expect(platform.narrowLayout).toBe(true);
      expect(platform.notPhone).toBe(false);
    }
  });

  it("a phone without a remote service says ton PC for places and ce téléphone for itself", () => {
    const { wording } = startPlatform({
      ...settings,
      pageOrigin: "https://localhost",
      native: true,
    });
    expect(wording).toMatchObject({
      dataPlace: "ton PC",
      keptOn: "sur ton PC",
      reader: "le moteur sur ton PC",
      machine: "du poste",
      strategies: "tes stratégies restent sur ton PC",
      silent: "Le moteur ne répond pas.",
      sessionPlace: "ce téléphone",
      software: "l'application",
      nextOpening: "dès le prochain lancement",
    });
  });

  it("a web build takes the web device phrases", () => {
    const platform = startPlatform({
      ...settings,
      web: true,
      pageOrigin: "https://x.example",
      native: false,
    });
    expect(platform.wording).toMatchObject({
      sessionPlace: "ce navigateur",
      software: "Tavro",
      openHere: "dans ce navigateur",
      localTime: "Heure de ton appareil.",
    });
  });

  it("a malformed API origin leaves the service local even inside the shell", () => {
    const platform = startPlatform({
      ...settings,
      apiOriginSetting: "http://api.tavro.example",
      pageOrigin: "http://tavro.localhost",
      native: false,
    });
    expect(platform).toMatchObject({ kind: "windows", remote: false });
    expect(platform.wording.silent).toBe("Le moteur ne répond pas.");
  });

  it("reads the bridge only when it reports a native platform", () => {
    expect(readNativeBridge({})).toBe(false);
    expect(readNativeBridge({ Capacitor: { isNativePlatform: () => false } })).toBe(false);
    expect(readNativeBridge({ Capacitor: { isNativePlatform: () => true } })).toBe(true);
    const broken = () => {
      throw new Error("bridge gone");
    };
    expect(readNativeBridge({ Capacitor: { isNativePlatform: broken } })).toBe(false);
  });
});

describe("capitalise", () => {
  it.each([
    ["ce poste", "Ce poste"],
    ["écris-moi", "Écris-moi"],
    ["œuvre", "Œuvre"],
    ["à ta prochaine visite", "À ta prochaine visite"],
    ["l'application", "L'application"],
    ["", ""],
    ["Déjà", "Déjà"],
  ])("%j gives %j", (phrase, expected) => {
    expect(capitalise(phrase)).toBe(expected);
  });
});
