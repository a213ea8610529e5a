import {
  DEFAULT_HOME_LAYOUT,
  type HomeLayout,
  isDefaultHomeLayout,
  normaliseHomeLayout,
} from "./homeLayout";
import { isMainModuleId, type MainModuleId } from "./moduleIds";

export type TextSize = "standard" | "large";

/** The per-device record of the user's choices. */
export interface Preferences {
  readonly name: string | null;
  readonly openOn: MainModuleId;
  readonly notifications: { readonly routines: boolean; readonly silent: boolean };
  readonly home: HomeLayout;
  readonly textSize: TextSize;
  readonly ambientMotion: boolean;
}

export const DEFAULT_PREFERENCES: Preferences = {
  name: null,
  openOn: "today",
  notifications: { routines: true, silent: false },
  home: DEFAULT_HOME_LAYOUT,
  textSize: "standard",
  ambientMotion: true,
};

const NAME_LENGTH = 40;

function plainObject(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

export function normaliseName(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const single = value.replace(/\s+/gu, " ").trim();
  // Cut by characters, not UTF-16 units, so a name never ends on half an emoji.
  const cut = Array.from(single).slice(0, NAME_LENGTH).join("").trim();
  return cut === "" ? null : cut;
}

function flagOr(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

/** Any value, however malformed, becomes a record: each field falls back to its default alone. */
export function normalisePreferences(value: unknown): Preferences {
  const stored = plainObject(value);
  const notifications = plainObject(stored.notifications);
  return {
    name: normaliseName(stored.name),
    openOn: isMainModuleId(stored.openOn) ? stored.openOn : DEFAULT_PREFERENCES.openOn,
    notifications: {
      routines: flagOr(notifications.routines, DEFAULT_PREFERENCES.notifications.routines),
      silent: flagOr(notifications.silent, DEFAULT_PREFERENCES.notifications.silent),
    },
    home: normaliseHomeLayout(stored.home),
    textSize: stored.textSize === "large" ? "large" : "standard",
    ambientMotion: flagOr(stored.ambientMotion, DEFAULT_PREFERENCES.ambientMotion),
  };
}

export function isDisplayAtDefaults(preferences: Preferences): boolean {
  return (
    preferences.openOn === DEFAULT_PREFERENCES.openOn &&
    isDefaultHomeLayout(preferences.home) &&
    preferences.textSize === DEFAULT_PREFERENCES.textSize &&
    preferences.ambientMotion === DEFAULT_PREFERENCES.ambientMotion
  );
}

export function isAllAtDefaults(preferences: Preferences): boolean {
  return (
    isDisplayAtDefaults(preferences) &&
    preferences.name === DEFAULT_PREFERENCES.name &&
    preferences.notifications.routines === DEFAULT_PREFERENCES.notifications.routines &&
    preferences.notifications.silent === DEFAULT_PREFERENCES.notifications.silent
  );
}

/** Puts the display choices back, keeping the name and the notifications. */
export function resetDisplay(preferences: Preferences): Preferences {
  return {
    ...preferences,
    openOn: DEFAULT_PREFERENCES.openOn,
    home: DEFAULT_HOME_LAYOUT,
    textSize: DEFAULT_PREFERENCES.textSize,
    ambientMotion: DEFAULT_PREFERENCES.ambientMotion,
  };
}
