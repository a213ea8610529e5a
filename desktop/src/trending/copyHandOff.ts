import type { TraderSource } from "./traderRecords";

/** A trader handed from a sheet to the Copy view, consumed once there. */
export interface CopyHandOff {
  readonly address: string;
  readonly source: TraderSource;
  readonly target: "ghost" | "live";
}

let slot: CopyHandOff | null = null;
const listeners = new Set<() => void>();

export const copyHandOff = {
  read: (): CopyHandOff | null => slot,
  write(value: CopyHandOff | null) {
    slot = value;
    for (const l of listeners) l();
  },
  /** Takes the hand-off and empties the slot. */
  take(): CopyHandOff | null {
    const taken = slot;
    if (taken) copyHandOff.write(null);
    return taken;
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};
