import { isMainModuleId, type ModuleId } from "../moduleIds";
import { isModuleId, keptAliveModules } from "./moduleCatalogue";

/** A request for a module to open one of its items; a new sequence number makes the module act again. */
export interface OpenRequest {
  readonly target: string;
  readonly sequence: number;
  readonly prefill?: unknown;
  readonly tab?: string;
}

export interface ReportedItem {
  readonly item: string | null;
  readonly followed: boolean;
}

export interface NavigationState {
  readonly page: ModuleId;
  readonly kept: readonly ModuleId[];
  readonly requests: Readonly<Partial<Record<ModuleId, OpenRequest>>>;
  readonly reported: Readonly<Partial<Record<ModuleId, ReportedItem>>>;
}

export type Navigate = (
  id: ModuleId,
  target?: string,
  options?: { prefill?: unknown; tab?: string },
) => void;

/** The history a phone frame walks with the system's back gesture; the desktop frame passes none. */
export interface PageHistory {
  readonly state: () => unknown;
  readonly push: (state: object) => void;
  readonly replace: (state: object) => void;
  readonly onPop: (listener: (state: unknown) => void) => () => void;
}

function stateObject(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null
    ? { ...(value as Record<string, unknown>) }
    : {};
}

export class NavigationStore {
  private state: NavigationState;
  private sequence = 0;
  private readonly listeners = new Set<() => void>();
  private stopHistory: (() => void) | null = null;

  constructor(
    firstPage: unknown,
    private readonly history: PageHistory | null = null,
  ) {
    const page: ModuleId = isMainModuleId(firstPage) ? firstPage : "today";
    this.state = {
      page,
      kept: keptAliveModules.has(page) ? [page] : [],
      requests: {},
      reported: {},
    };
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getState = (): NavigationState => this.state;

  /** Starts following the page history (phone frame); gives the function that stops it. */
  startHistory(): () => void {
    const history = this.history;
    if (!history) return () => undefined;
    history.replace({ ...stateObject(history.state()), tavroPage: this.state.page });
    this.stopHistory = history.onPop((entry) => {
      const page = stateObject(entry).tavroPage;
      if (isModuleId(page) && page !== this.state.page) this.show(page);
    });
    return () => {
      this.stopHistory?.();
      this.stopHistory = null;
    };
  }

  readonly navigate: Navigate = (id, target, options) => {
    let requests = this.state.requests;
    if (target !== undefined) {
      this.sequence += 1;
      const request: OpenRequest = {
        target,
        sequence: this.sequence,
        ...(options?.prefill !== undefined ? { prefill: options.prefill } : {}),
        ...(options?.tab !== undefined ? { tab: options.tab } : {}),
      };
      requests = { ...requests, [id]: request };
    }
    const moving = id !== this.state.page;
    if (moving && this.history) {
      const current = stateObject(this.history.state());
      // A sheet's entry on top is replaced rather than left behind the new page.
      const entry: Record<string, unknown> = { ...current, tavroPage: id };
      if (current.tavroSheet !== undefined) {
        delete entry.tavroSheet;
        this.history.replace(entry);
      } else {
        this.history.push(entry);
      }
    }
    this.show(id, requests);
  };

  readonly report = (id: ModuleId, item: string | null, followed: boolean): void => {
    const previous = this.state.reported[id];
    if (previous && previous.item === item && previous.followed === followed) return;
    this.set({ ...this.state, reported: { ...this.state.reported, [id]: { item, followed } } });
  };

  private show(page: ModuleId, requests = this.state.requests): void {
    const kept =
      keptAliveModules.has(page) && !this.state.kept.includes(page)
        ? [...this.state.kept, page]
        : this.state.kept;
    if (page === this.state.page && requests === this.state.requests && kept === this.state.kept)
      return;
    this.set({ ...this.state, page, kept, requests });
  }

  private set(next: NavigationState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }
}

export function browserPageHistory(): PageHistory {
  return {
    state: () => window.history.state,
    push: (state) => window.history.pushState(state, ""),
    replace: (state) => window.history.replaceState(state, ""),
    onPop: (listener) => {
      const onPop = (event: PopStateEvent) => listener(event.state);
      window.addEventListener("popstate", onPop);
      return () => window.removeEventListener("popstate", onPop);
    },
  };
}
