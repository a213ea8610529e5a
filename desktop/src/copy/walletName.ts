import { useSyncExternalStore } from "react";
import { abbreviatedAddress, traderNames } from "../trending";

/** A wallet's one-word name: its private name, else its abbreviated address. */
export function useWalletName(address: string): string {
  useSyncExternalStore(traderNames.subscribe, traderNames.snapshot);
  return traderNames.lookup("hyperliquid", address) ?? abbreviatedAddress(address);
}
