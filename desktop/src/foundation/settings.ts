/** Build-time settings, injected by Vite from config/<profile>.json (the shell reads the same file). */
export interface BuildSettings {
  readonly profile: "local" | "release";
  readonly version: string;
  readonly apiOrigin: string;
  readonly copyOrigin: string;
  readonly auth: {
    readonly projectUrl: string;
    readonly publishableKey: string;
    readonly projectOriginPattern: string;
  };
  readonly updates: { readonly endpoints: readonly string[]; readonly publicKey: string };
  /** The phone application's update manifest (Android outside a store): an https address or empty. */
  readonly phone: { readonly updateManifest: string };
}

declare const __TAVRO_SETTINGS__: BuildSettings;

export const buildSettings: BuildSettings = __TAVRO_SETTINGS__;
