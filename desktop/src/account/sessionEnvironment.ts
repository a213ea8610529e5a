/** What the session needs from the page; the real page by default, a fake in tests. */
export interface SessionEnvironment {
  readonly storage: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  readonly now: () => number;
  readonly location: () => URL;
  readonly replaceAddress: (address: string) => void;
  readonly openWindow: (address: string) => void;
  readonly fetch: typeof fetch;
}

/** The real page: storage that never throws, its address and its windows. */
export function browserEnvironment(): SessionEnvironment {
  return {
    storage: {
      getItem: (key) => {
        try {
          return window.localStorage.getItem(key);
        } catch {
          return null;
        }
      },
      setItem: (key, value) => {
        try {
          window.localStorage.setItem(key, value);
        } catch {
          // A full or refused storage only loses the phone frame's pending mark.
        }
      },
      removeItem: (key) => {
        try {
          window.localStorage.removeItem(key);
        } catch {
          // Nothing to clear when storage is refused.
        }
      },
    },
    now: () => Date.now(),
    location: () => new URL(window.location.href),
    replaceAddress: (address) => window.history.replaceState(window.history.state, "", address),
    openWindow: (address) => {
      window.open(address, "_blank", "noopener");
    },
    fetch: (...args) => window.fetch(...args),
  };
}
