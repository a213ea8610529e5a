import { Suspense } from "react";
import { WatchlistSetting } from "../today";
import { RoutinesServiceRow } from "./RoutinesServiceRow";

// Rows whose content belongs to another module: each is one named place, filled where that
// module's view is wired in.

/** The routines service's health row (from the routines module's health reader). */
export function RoutinesServiceSlot(props: { check: number; hint: string }) {
  return <RoutinesServiceRow {...props} />;
}

/** The watchlist editor shared with Today ("Ma liste"), in Today's own chunk. */
export function WatchlistSlot() {
  return (
    <Suspense fallback={null}>
      <WatchlistSetting />
    </Suspense>
  );
}
