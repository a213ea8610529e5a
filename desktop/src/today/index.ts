import { lazy } from "react";

// The daily analysis' surface for other modules: its records, its calls, and the watchlist editor
// (the settings page shows the same editor, with the same one-at-a-time saves). The editor is
// lazy, so this surface carries no view and its readers run anywhere.
export * from "./dailyCalls";
export * from "./dailyRecords";
export { WatchlistSaves } from "./watchlistSaves";
export const WatchlistEditor = lazy(() =>
  import("./WatchlistEditor").then((m) => ({ default: m.WatchlistEditor })),
);
export const WatchlistSetting = lazy(() =>
  import("./WatchlistSetting").then((m) => ({ default: m.WatchlistSetting })),
);
