import { describe, expect, it } from "vitest";
import { NavigationStore, type PageHistory } from "./navigation";

function fakeHistory() {
  const entries: unknown[] = [{ keep: 1 }];
  const listeners: ((state: unknown) => void)[] = [];
  const history: PageHistory = {
    state: () => entries.at(-1),
    push: (state) => void entries.push(state),
    replace: (state) => {
      entries[entries.length - 1] = state;
    },
    onPop: (listener) => {
      listeners.push(listener);
      return () => undefined;
    },
  };
  return {
    history,
    entries,
    pop: (state: unknown) => {
      for (const listener of listeners) listener(state);
    },
  };
}

describe("NavigationStore", () => {
  it("opens today when the preferred first page is no main module", () => {
    expect(new NavigationStore("account").getState().page).toBe("today");
    expect(new NavigationStore("journal").getState()).toMatchObject({
      page: "journal",
      kept: ["journal"],
    });
  });

  it("gives each open request the next sequence number, even for the same target", () => {
    const store = new NavigationStore("today");
    store.navigate("strategies", "s1");
    const first = store.getState().requests.strategies;
    store.navigate("strategies", "s1", { tab: "backtests" });
    expect(first).toEqual({ target: "s1", sequence: 1 });
    expect(store.getState().requests.strategies).toEqual({
      target: "s1",
      sequence: 2,
      tab: "backtests",
    });
    store.navigate("journal", "e9", { prefill: { note: "x" } });
    expect(store.getState().requests.journal).toEqual({
      target: "e9",
      sequence: 3,
      prefill: { note: "x" },
    });
  });

  it("keeps the kept-alive modules once shown, and only those", () => {
    const store = new NavigationStore("today");
    store.navigate("journal");
    store.navigate("copy");
    store.navigate("learn");
    store.navigate("journal");
    expect(store.getState().kept).toEqual(["journal", "learn"]);
  });

  it("adds history entries that keep their keys, and follows back and forward", () => {
    const { history, entries, pop } = fakeHistory();
    const store = new NavigationStore("today", history);
    store.startHistory();
    expect(entries).toEqual([{ keep: 1, tavroPage: "today" }]);
    store.navigate("journal");
    store.navigate("journal");
    expect(entries).toEqual([
      { keep: 1, tavroPage: "today" },
      { keep: 1, tavroPage: "journal" },
    ]);
    pop({ tavroPage: "today" });
    expect(store.getState().page).toBe("today");
    pop({ tavroPage: "nowhere" });
    expect(store.getState().page).toBe("today");
  });

  it("replaces a sheet's entry instead of stacking the new page over it", () => {
    const { history, entries } = fakeHistory();
    const store = new NavigationStore("today", history);
    store.startHistory();
    history.push({ tavroPage: "today", tavroSheet: 4 });
    store.navigate("copy");
    expect(entries).toEqual([{ keep: 1, tavroPage: "today" }, { tavroPage: "copy" }]);
  });
});
