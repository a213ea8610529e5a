import { describe, expect, it, vi } from "vitest";
import {
  DEFAULT_HOME_LAYOUT,
  type HomeLayout,
  moveBlock,
  showBlock,
  visibleBlocks,
} from "./homeLayout";
import { PREFERENCES_KEY, PreferencesStore } from "./preferences";
import {
  DEFAULT_PREFERENCES,
  isAllAtDefaults,
  isDisplayAtDefaults,
  normalisePreferences,
  resetDisplay,
} from "./preferencesRecord";

describe("normalising preferences", () => {
  it.each([
    [
      "a 60-character name keeps its first 40, trimmed",
      { name: `${"a".repeat(39)} ${"b".repeat(20)}` },
      { name: "a".repeat(39) },
    ],
    [
      "blanks inside a name become single",
      { name: "  Marie \t  Claire \n " },
      { name: "Marie Claire" },
    ],
    ["a name of blanks is no name", { name: " \u00a0\t " }, { name: null }],
    ["a name that is not a text is no name", { name: 42 }, { name: null }],
    ["account cannot open first", { openOn: "account" }, { openOn: "today" }],
    ["a main module opens first", { openOn: "journal" }, { openOn: "journal" }],
    ["unknown text size", { textSize: "huge" }, { textSize: "standard" }],
    ["large text size", { textSize: "large" }, { textSize: "large" }],
    ["ambient motion not a flag", { ambientMotion: "no" }, { ambientMotion: true }],
    [
      "notifications not an object",
      { notifications: [false] },
      { notifications: { routines: true, silent: false } },
    ],
    [
      "one notification flag kept",
      { notifications: { routines: false, silent: "yes" } },
      { notifications: { routines: false, silent: false } },
    ],
  ])("%s", (_case, stored, expected) => {
    expect(normalisePreferences(stored)).toEqual({ ...DEFAULT_PREFERENCES, ...expected });
  });

  it("cuts a long name by characters, never inside one", () => {
    expect(normalisePreferences({ name: `${"é".repeat(39)}😀😀` }).name).toBe(
      `${"é".repeat(39)}😀`,
    );
  });

  it.each([null, undefined, "texte", 3, [], [{ name: "x" }]])("%o gives the defaults", (stored) => {
    expect(normalisePreferences(stored)).toEqual(DEFAULT_PREFERENCES);
  });

  it.each([
    [
      "a repeated and an unknown id",
      { order: ["news", "news", "ticker"], hidden: [] },
      { order: ["news", "watchlist", "summary", "agenda", "market"], hidden: [] },
    ],
    [
      "every block hidden",
      { hidden: ["news", "market", "agenda", "summary", "watchlist"] },
      DEFAULT_HOME_LAYOUT,
    ],
    [
      "hidden ids repeated or unknown",
      { order: "x", hidden: ["market", "market", "ticker", 3] },
      { order: DEFAULT_HOME_LAYOUT.order, hidden: ["market"] },
    ],
    ["not an object", [], DEFAULT_HOME_LAYOUT],
  ])("home layout: %s", (_case, home, expected) => {
    expect(normalisePreferences({ home }).home).toEqual(expected);
  });
});

describe("home layout", () => {
  const layout: HomeLayout = {
    order: ["watchlist", "summary", "agenda", "market", "news"],
    hidden: ["agenda"],
  };

  it("lists the visible blocks in order", () => {
    expect(visibleBlocks(layout)).toEqual(["watchlist", "summary", "market", "news"]);
  });

  it.each([
    ["summary", -1, ["summary", "watchlist", "agenda", "market", "news"]],
    ["market", 1, ["watchlist", "summary", "agenda", "news", "market"]],
    ["watchlist", -1, layout.order],
    ["news", 1, layout.order],
    ["agenda", 2, ["watchlist", "summary", "market", "news", "agenda"]],
  ] as const)("moving %s by %d", (block, step, order) => {
    expect(moveBlock(layout, block, step)).toEqual({ order, hidden: layout.hidden });
  });

  it("shows and hides, never the last visible block", () => {
    expect(showBlock(layout, "agenda", true).hidden).toEqual([]);
    expect(showBlock(layout, "news", false).hidden).toEqual(["agenda", "news"]);
    expect(showBlock(layout, "agenda", false)).toBe(layout);
    const last: HomeLayout = {
      order: layout.order,
      hidden: ["watchlist", "summary", "agenda", "market"],
    };
    expect(showBlock(last, "news", false)).toBe(last);
  });
});

describe("settings page tests", () => {
  const named = { ...DEFAULT_PREFERENCES, name: "Léa" };

  it.each([
    ["defaults", DEFAULT_PREFERENCES, true, true],
    ["a name only", named, true, false],
    [
      "silent notifications only",
      { ...DEFAULT_PREFERENCES, notifications: { routines: true, silent: true } },
      true,
      false,
    ],
    ["another first module", { ...DEFAULT_PREFERENCES, openOn: "maker" as const }, false, false],
    [
      "a hidden block",
      {
        ...DEFAULT_PREFERENCES,
        home: { order: DEFAULT_HOME_LAYOUT.order, hidden: ["news" as const] },
      },
      false,
      false,
    ],
    [
      "another order",
      { ...DEFAULT_PREFERENCES, home: moveBlock(DEFAULT_HOME_LAYOUT, "news", -1) },
      false,
      false,
    ],
    ["large text", { ...DEFAULT_PREFERENCES, textSize: "large" as const }, false, false],
    ["still halos", { ...DEFAULT_PREFERENCES, ambientMotion: false }, false, false],
  ])("%s", (_case, preferences, display, all) => {
    expect(isDisplayAtDefaults(preferences)).toBe(display);
    expect(isAllAtDefaults(preferences)).toBe(all);
  });

  it("resets the display, keeping the name and the notifications", () => {
    const changed = {
      ...named,
      openOn: "copy" as const,
      notifications: { routines: false, silent: true },
      home: { order: DEFAULT_HOME_LAYOUT.order, hidden: ["news" as const] },
      textSize: "large" as const,
      ambientMotion: false,
    };
    expect(resetDisplay(changed)).toEqual({
      ...DEFAULT_PREFERENCES,
      name: "Léa",
      notifications: { routines: false, silent: true },
    });
  });
});

function memoryStorage(entries: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(entries));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (key) => map.get(key) ?? null,
    key: (index) => [...map.keys()][index] ?? null,
    removeItem: (key) => map.delete(key),
    setItem: (key, value) => map.set(key, value),
  };
}

describe("preferences store", () => {
  it("reads and normalises the stored record at start", () => {
    const storage = memoryStorage({
      [PREFERENCES_KEY]: JSON.stringify({ openOn: "learn", textSize: 7 }),
    });
    const store = new PreferencesStore(() => storage);
    expect(store.read()).toEqual({ ...DEFAULT_PREFERENCES, openOn: "learn" });
  });

  it.each([
    ["unparsable JSON", () => memoryStorage({ [PREFERENCES_KEY]: "{oops" })],
    [
      "a storage that throws",
      () => ({
        ...memoryStorage(),
        getItem: () => {
          throw new Error("denied");
        },
      }),
    ],
    ["no storage", () => null],
  ])("starts at the defaults with %s", (_case, storage) => {
    expect(new PreferencesStore(storage).read()).toEqual(DEFAULT_PREFERENCES);
  });

  it("normalises an update, writes it and tells every listener", () => {
    const storage = memoryStorage();
    const store = new PreferencesStore(() => storage);
    const listener = vi.fn();
    const unsubscribe = store.subscribe(listener);
    store.update((current) => ({
      ...current,
      name: "  Léa   Martin ",
      openOn: "settings" as never,
    }));
    expect(store.read()).toMatchObject({ name: "Léa Martin", openOn: "today" });
    expect(JSON.parse(storage.getItem(PREFERENCES_KEY) ?? "null")).toEqual(store.read());
    expect(listener).toHaveBeenCalledTimes(1);
    unsubscribe();
    store.update((current) => ({ ...current, textSize: "large" }));
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("keeps a change in memory when storage refuses writes", () => {
    const refusing = {
      ...memoryStorage(),
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
    };
    const store = new PreferencesStore(() => refusing);
    const listener = vi.fn();
    store.subscribe(listener);
    store.update((current) => ({ ...current, ambientMotion: false }));
    expect(store.read().ambientMotion).toBe(false);
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("gives the same record between changes, as external stores must", () => {
    const store = new PreferencesStore(() => memoryStorage());
    expect(store.read()).toBe(store.read());
  });
});
