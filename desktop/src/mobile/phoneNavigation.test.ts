import { describe, expect, it } from "vitest";
import type { PageHistory } from "../foundation/frame/navigation";
import { PhoneNavigation } from "./phoneNavigation";

// A history that behaves like the browser's: entries, a position, back and forward by pops.
function fakeHistory() {
  const entries: unknown[] = [{ keep: 1 }];
  let at = 0;
  const listeners: ((state: unknown) => void)[] = [];
  const history: PageHistory = {
    state: () => entries[at],
    push: (state) => {
      entries.splice(at + 1);
      entries.push(state);
      at += 1;
    },
    replace: (state) => {
      entries[at] = state;
    },
    onPop: (listener) => {
      listeners.push(listener);
      return () => listeners.splice(listeners.indexOf(listener), 1);
    },
  };
  const back = () => {
    at -= 1;
    for (const listener of [...listeners]) listener(entries[at]);
  };
  const pop = (state: unknown) => {
    for (const listener of [...listeners]) listener(state);
  };
  return { history, entries, back, pop };
}

function started(first: unknown = "today") {
  const fake = fakeHistory();
  const navigation = new PhoneNavigation(first, fake.history);
  navigation.startHistory();
  return { ...fake, navigation };
}

describe("PhoneNavigation", () => {
  it("starts on the preferred page, else today, and marks the first entry", () => {
    const { navigation, entries } = started("journal");
    expect(navigation.getState().page).toBe("journal");
    expect(entries).toEqual([{ keep: 1, tavroPage: "journal" }]);
    expect(started("settings").navigation.getState().page).toBe("today");
  });

  it("walks back from a module opened on the Plus page to the Plus page, then further", () => {
    const { navigation, back } = started("strategies");
    navigation.openMore();
    navigation.navigate("journal");
    expect(navigation.getState().page).toBe("journal");
    back();
    expect(navigation.getState().page).toBe("more");
    back();
    expect(navigation.getState().page).toBe("strategies");
  });

  it("returns a tab to its last page: today, routines, another tab, back to Analyse", () => {
    const { navigation } = started("today");
    navigation.navigate("routines");
    navigation.openTab("learn");
    expect(navigation.getState().page).toBe("learn");
    navigation.openTab("analysis");
    expect(navigation.getState().page).toBe("routines");
    navigation.openTab("strategies");
    expect(navigation.getState().page).toBe("strategies");
  });

  it("adds no entry for the page already shown, and replaces a sheet's entry", () => {
    const { navigation, entries, history } = started("today");
    navigation.navigate("today");
    expect(entries).toHaveLength(1);
    history.push({ tavroPage: "today", tavroSheet: 3 });
    navigation.openMore();
    expect(entries).toEqual([{ keep: 1, tavroPage: "today" }, { tavroPage: "more" }]);
  });

  it("keeps the modules' requests and kept panes across the Plus page", () => {
    const { navigation, back } = started("today");
    navigation.navigate("strategies", "s1");
    navigation.openMore();
    navigation.navigate("journal");
    const { modules } = navigation.getState();
    expect(modules.requests.strategies).toEqual({ target: "s1", sequence: 1 });
    expect(modules.kept).toEqual(["strategies", "journal"]);
    back();
    back();
    expect(navigation.getState().page).toBe("strategies");
    expect(navigation.getState().modules.page).toBe("strategies");
  });

  it("ignores entries that name no page", () => {
    const { navigation, pop } = started("today");
    pop({ tavroPage: "nowhere" });
    pop(null);
    expect(navigation.getState().page).toBe("today");
    pop({ tavroPage: "more" });
    expect(navigation.getState().page).toBe("more");
  });
});
