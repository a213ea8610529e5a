import { isModuleId } from "../foundation/frame/moduleCatalogue";
import {
  type Navigate,
  type NavigationState,
  NavigationStore,
  type PageHistory,
} from "../foundation/frame/navigation";
import type { ModuleId } from "../foundation/moduleIds";
import { type PhonePage, phoneTabs, type TabId, tabOf } from "./phoneTabs";

export interface PhoneNavigationState {
  readonly page: PhonePage;
  /** The last page visited in each tab. */
  readonly lastInTab: Readonly<Partial<Record<TabId, ModuleId>>>;
  /** The modules' side: open requests, kept-alive panes, reported items. */
  readonly modules: NavigationState;
}

function stateObject(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null
    ? { ...(value as Record<string, unknown>) }
    : {};
}

function isPhonePage(value: unknown): value is PhonePage {
  return value === "more" || isModuleId(value);
}

/**
 * The phone frame's navigation: the desktop store keeps the modules' requests and kept panes,
 * and this one adds the "Plus" page, the last page of each tab, and a history entry for every
 * page change so the system's back gesture walks back through them.
 */
export class PhoneNavigation {
  private readonly modules: NavigationStore;
  private state: PhoneNavigationState;
  private readonly listeners = new Set<() => void>();

  constructor(
    firstPage: unknown,
    private readonly history: PageHistory,
  ) {
    this.modules = new NavigationStore(firstPage);
    const page = this.modules.getState().page;
    this.state = { page, lastInTab: this.remember({}, page), modules: this.modules.getState() };
    this.modules.subscribe(() => this.set({ ...this.state, modules: this.modules.getState() }));
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getState = (): PhoneNavigationState => this.state;

  /** Marks the current entry with its page and follows back and forward; gives the stop. */
  startHistory(): () => void {
    this.history.replace({ ...stateObject(this.history.state()), tavroPage: this.state.page });
    return this.history.onPop((entry) => {
      const page = stateObject(entry).tavroPage;
      if (isPhonePage(page)) this.show(page);
    });
  }

  /** What modules and the frame call: a module, with an optional open request. */
  readonly navigate: Navigate = (id, target, options) => {
    this.addEntry(id);
    this.modules.navigate(id, target, options);
    this.show(id);
  };

  readonly openMore = (): void => {
    this.addEntry("more");
    this.show("more");
  };

  /** A tab's button: the last page visited in it, else its first page. */
  readonly openTab = (id: TabId): void => {
    const tab = phoneTabs.find((candidate) => candidate.id === id);
    const page = this.state.lastInTab[id] ?? tab?.pages[0];
    if (page !== undefined) this.navigate(page);
  };

  readonly report = (id: ModuleId, item: string | null, followed: boolean): void =>
    this.modules.report(id, item, followed);

  private addEntry(page: PhonePage): void {
    if (page === this.state.page) return;
    const current = stateObject(this.history.state());
    const entry: Record<string, unknown> = { ...current, tavroPage: page };
    // A sheet's entry on top is replaced rather than left behind the new page.
    if (current.tavroSheet !== undefined) {
      delete entry.tavroSheet;
      this.history.replace(entry);
    } else {
      this.history.push(entry);
    }
  }

  private show(page: PhonePage): void {
    if (page !== "more") this.modules.navigate(page);
    if (page === this.state.page) return;
    this.set({ ...this.state, page, lastInTab: this.remember(this.state.lastInTab, page) });
  }

  private remember(
    lastInTab: PhoneNavigationState["lastInTab"],
    page: PhonePage,
  ): PhoneNavigationState["lastInTab"] {
    const tab = tabOf(page);
    return tab && page !== "more" ? { ...lastInTab, [tab.id]: page } : lastInTab;
  }

  private set(next: PhoneNavigationState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }
}
