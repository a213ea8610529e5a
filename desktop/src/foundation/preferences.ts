import { useSyncExternalStore } from "react";
import { normalisePreferences, type Preferences } from "./preferencesRecord";

export const PREFERENCES_KEY = "tavro-preferences";

export type PreferencesListener = () => void;

/** The preferences of this device, kept in local storage and announced on every change. */
export class PreferencesStore {
  private current: Preferences;
  private readonly listeners = new Set<PreferencesListener>();

  constructor(private readonly storage: () => Storage | null = defaultStorage) {
    this.current = normalisePreferences(this.readStored());
  }

  /** The current record; the same object until the next change. */
  readonly read = (): Preferences => this.current;

  /** Calls the listener after every change; gives the function that unsubscribes it. */
  readonly subscribe = (listener: PreferencesListener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly update = (change: (current: Preferences) => Preferences): void => {
    this.current = normalisePreferences(change(this.current));
    try {
      this.storage()?.setItem(PREFERENCES_KEY, JSON.stringify(this.current));
    } catch {
      // A storage that refuses writes keeps the change in memory for this session.
    }
    for (const listener of [...this.listeners]) listener();
  };

  private readStored(): unknown {
    try {
      const stored = this.storage()?.getItem(PREFERENCES_KEY) ?? null;
      return stored === null ? null : JSON.parse(stored);
    } catch {
      return null;
    }
  }
}

function defaultStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export const preferences = new PreferencesStore();

export function usePreferences(): Preferences {
  return useSyncExternalStore(preferences.subscribe, preferences.read);
}
