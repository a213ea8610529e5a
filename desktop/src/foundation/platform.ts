import { readNativeBridge } from "./platformKind";
import { type Platform, startPlatform } from "./platformStart";
import { buildSettings } from "./settings";

/** Decided once, when the page's script starts; read-only for every module. */
export const platform: Platform = startPlatform({
  pageOrigin: window.location.origin,
  native: readNativeBridge(),
  web: false,
  phonePreview: false,
  apiOriginSetting: buildSettings.apiOrigin,
  copyOriginSetting: buildSettings.copyOrigin,
});

export const wording = platform.wording;
