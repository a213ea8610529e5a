import { useSyncExternalStore } from "react";
import { apiClient } from "../service";
import { type DirectoryCopy, MarketDirectory, readMarkets } from "./marketDirectory";

/** The interface's one copy of the market directory. */
export const marketDirectory = new MarketDirectory(() => readMarkets(apiClient));

/** The shared directory copy for a view, null until the first one is read. */
export function useMarketDirectory(
  directory: MarketDirectory = marketDirectory,
): DirectoryCopy | null {
  return useSyncExternalStore(directory.subscribe, directory.current);
}
