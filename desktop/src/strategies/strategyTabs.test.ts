import { describe, expect, it } from "vitest";
import { fallbackTab, readTabChoices, startingTab, storeTabChoice, TABS_KEY } from "./strategyTabs";

class MemoryStorage {
  readonly items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

describe("stored tab choices", () => {
  it("keeps the last 50 strategies and moves a chosen one to the end", () => {
    const storage = new MemoryStorage();
    for (let index = 0; index < 50; index += 1) storeTabChoice(`st_${index}`, "rules", storage);
    storeTabChoice("st_0", "files", storage);
    storeTabChoice("st_new", "journal", storage);
    const kept = [...readTabChoices(storage).keys()];
    expect(kept).toHaveLength(50);
    expect(kept[0]).toBe("st_2");
    expect(kept.slice(-2)).toEqual(["st_0", "st_new"]);
    expect(readTabChoices(storage).get("st_0")).toBe("files");
  });

  it.each([
    ["not JSON", "{"],
    ["an array", '["rules"]'],
    ["a text", '"rules"'],
  ])("reads %s as an empty map", (_name, stored) => {
    const storage = new MemoryStorage();
    storage.setItem(TABS_KEY, stored);
    expect(readTabChoices(storage).size).toBe(0);
  });

  it("ignores entries whose tab is unknown and survives a refusing storage", () => {
    const storage = new MemoryStorage();
    storage.setItem(TABS_KEY, JSON.stringify({ st_a: "rules", st_b: "chart", st_c: 3 }));
    expect([...readTabChoices(storage)]).toEqual([["st_a", "rules"]]);
    const refusing = new MemoryStorage();
    refusing.setItem = () => {
      throw new Error("quota");
    };
    expect(() => storeTabChoice("st_a", "files", refusing)).not.toThrow();
  });
});

describe("starting tab", () => {
  const none = { requested: null, running: false, stored: null, fallback: null };
  it.each([
    [
      "the requested tab first",
      { ...none, requested: "files", running: true, stored: "rules" },
      "files",
    ],
    ["live when running", { ...none, running: true, stored: "rules" }, "live"],
    ["the stored tab", { ...none, stored: "rules", fallback: "live" }, "rules"],
    ["the fallback", { ...none, fallback: "live" }, "live"],
    ["backtests otherwise", none, "backtests"],
  ] as const)("%s", (_name, facts, tab) => {
    expect(startingTab(facts)).toBe(tab);
  });

  const done = { version: 2, status: "done" };
  it.each([
    [
      "locked, systematic, backtested",
      { version: 2, status: "locked", strategyType: "systematic", runs: [done] },
      "live",
    ],
    [
      "a draft",
      { version: 2, status: "draft", strategyType: "systematic", runs: [done] },
      "backtests",
    ],
    ["hybrid", { version: 2, status: "locked", strategyType: "hybrid", runs: [done] }, "backtests"],
    [
      "backtested on an older version only",
      { version: 2, status: "locked", strategyType: "systematic", runs: [{ ...done, version: 1 }] },
      "backtests",
    ],
    ["an empty strategy", { version: 0, status: "draft", strategyType: null, runs: [] }, null],
  ] as const)("falls back for %s", (_name, detail, tab) => {
    expect(fallbackTab(detail, true)).toBe(tab);
  });

  it("opens a locked, systematic, backtested version on its live tab once live runs exist", () => {
    const ready = { version: 2, status: "locked", strategyType: "systematic", runs: [done] };
    expect(fallbackTab(ready)).toBe("live");
    expect(fallbackTab(ready, false)).toBe("backtests");
  });
});
