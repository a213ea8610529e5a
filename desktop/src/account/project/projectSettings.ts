import { buildSettings } from "../../foundation/settings";

/** The auth project this build talks to, fixed when the interface is built. */
export interface ProjectSettings {
  readonly projectUrl: string;
  readonly publishableKey: string;
  /** `https://*.supabase.co` for the hosted service, or the one exact origin of the local stand-in. */
  readonly projectOriginPattern: string;
}

export const projectSettings: ProjectSettings = {
  projectUrl: buildSettings.auth.projectUrl,
  publishableKey: buildSettings.auth.publishableKey,
  projectOriginPattern: buildSettings.auth.projectOriginPattern,
};
