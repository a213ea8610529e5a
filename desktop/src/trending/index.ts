// The trader module's surface for other modules: records, calls, names and the Copy hand-off.
export { type CopyHandOff, copyHandOff } from "./copyHandOff";
export * from "./traderCalls";
export * from "./traderFormats";
export { nameKey, TraderNames, traderNames } from "./traderNames";
export * from "./traderRecords";
