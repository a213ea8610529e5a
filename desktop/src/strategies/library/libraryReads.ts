import { apiClient } from "../../foundation/service";
import { usePoll } from "../../kit/poller";
import { listProfiles } from "../profiles/profileCalls";
import { listStrategies, readTrash } from "../strategyCalls";

/** The library's list and trash, read while the module is shown and again each time it returns. */
export function useLibraryReads(active: boolean) {
  const list = usePoll("strategies", {
    read: (signal) => listStrategies(apiClient, signal),
    next: () => null,
    enabled: active,
  });
  // The trash is silent on failure: nothing shown, no retry of its own.
  const trash = usePoll("strategies-trash", {
    read: (signal) => readTrash(apiClient, signal),
    next: () => null,
    enabled: active,
    retry: false,
  });
  // Whether old profiles exist is silent on failure too: the foot link then stays hidden.
  const profiles = usePoll("strategies-old-profiles", {
    read: (signal) => listProfiles(apiClient, signal),
    next: () => null,
    enabled: active,
    retry: false,
  });
  const reload = () => {
    list.refresh();
    trash.refresh();
    profiles.refresh();
  };
  return { list, trash, profiles, reload };
}

export type LibraryReads = ReturnType<typeof useLibraryReads>;
