import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { isAbortError } from "../foundation/abort";
import type { ApiClient } from "../foundation/apiClient";

export type ServiceFileState =
  | { readonly kind: "idle" }
  | { readonly kind: "loading" }
  | { readonly kind: "ready"; readonly url: string }
  | { readonly kind: "failed"; readonly error: unknown };

interface Entry {
  state: ServiceFileState;
  holders: number;
  readonly controller: AbortController;
  readonly listeners: Set<() => void>;
}

const IDLE: ServiceFileState = { kind: "idle" };

/**
 * Files of the service shown as local object addresses: one fetch and one address per path,
 * shared by every view showing it, released when the last of them goes away.
 */
export class ServiceFiles {
  private readonly entries = new Map<string, Entry>();

  constructor(
    private readonly client: Pick<ApiClient, "readBlob">,
    private readonly objectUrls: Pick<typeof URL, "createObjectURL" | "revokeObjectURL"> = URL,
  ) {}

  /** Holds the file at `path` for one view; gives the function that lets it go. */
  acquire(path: string): () => void {
    let entry = this.entries.get(path);
    if (entry === undefined) {
      entry = this.load(path);
      this.entries.set(path, entry);
    }
    const held = entry;
    held.holders += 1;
    let released = false;
    return () => {
      if (released) return;
      released = true;
      held.holders -= 1;
      if (held.holders > 0) return;
      this.entries.delete(path);
      held.controller.abort();
      if (held.state.kind === "ready") this.objectUrls.revokeObjectURL(held.state.url);
    };
  }

  state(path: string): ServiceFileState {
    return this.entries.get(path)?.state ?? IDLE;
  }

  subscribe(path: string, listener: () => void): () => void {
    const entry = this.entries.get(path);
    entry?.listeners.add(listener);
    return () => {
      entry?.listeners.delete(listener);
    };
  }

  private load(path: string): Entry {
    const entry: Entry = {
      state: { kind: "loading" },
      holders: 0,
      controller: new AbortController(),
      listeners: new Set(),
    };
    const settle = (state: ServiceFileState) => {
      entry.state = state;
      for (const listener of [...entry.listeners]) listener();
    };
    this.client.readBlob(path, entry.controller.signal).then(
      (blob) => {
        // Released while loading: nobody will revoke an address made now.
        if (entry.controller.signal.aborted) return;
        settle({ kind: "ready", url: this.objectUrls.createObjectURL(blob) });
      },
      (error: unknown) => {
        if (isAbortError(error) || entry.controller.signal.aborted) return;
        settle({ kind: "failed", error });
      },
    );
    return entry;
  }
}

/** How near the visible area a lazy file starts loading. */
export const LAZY_MARGIN = "200px";

/**
 * The file at `path` for one view. A lazy view (images) loads once its element comes within
 * 200 px of the visible area; attach the returned ref to that element.
 */
export function useServiceFile<E extends Element>(
  files: ServiceFiles,
  path: string | null,
  lazy = true,
): { readonly ref: (element: E | null) => void; readonly state: ServiceFileState } {
  const [element, setElement] = useState<E | null>(null);
  const [near, setNear] = useState(!lazy);
  const ref = useRef((next: E | null) => setElement(next)).current;

  useEffect(() => {
    if (!lazy || near) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    if (element === null) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setNear(true);
      },
      { rootMargin: LAZY_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [lazy, near, element]);

  const wanted = path !== null && near ? path : null;
  useEffect(() => {
    if (wanted === null) return;
    return files.acquire(wanted);
  }, [files, wanted]);

  const subscribe = useCallback(
    (listener: () => void) => (wanted === null ? () => {} : files.subscribe(wanted, listener)),
    [files, wanted],
  );
  const state = useSyncExternalStore(subscribe, () =>
    wanted === null ? IDLE : files.state(wanted),
  );
  return { ref, state };
}
