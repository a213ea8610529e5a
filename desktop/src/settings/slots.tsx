import { Suspense } from "react";
import { WatchlistSetting } from "../today";

// Rows whose content belongs to another module: each is one named place, filled where that
// module's view is wired in.

/** The routines service's health row (from the routines module's health reader). */
export function RoutinesServiceSlot() {
  return null;
}

/** The watchlist editor shared with Today ("Ma liste"), in Today's own chunk. */
export function WatchlistSlot() {
  return (
    <Suspense fallback={null}>
      <WatchlistSetting />
    </Suspense>
  );
}
