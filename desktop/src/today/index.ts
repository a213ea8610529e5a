// The daily analysis' surface for other modules: its records, calls and the watchlist editor
// (the settings page shows the same editor, with the same one-at-a-time saves).
export * from "./dailyCalls";
export * from "./dailyRecords";
export { WatchlistEditor } from "./WatchlistEditor";
export { WatchlistSaves } from "./watchlistSaves";
