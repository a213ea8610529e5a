/** The main modules, in catalogue order: the ones a user may open first. */
export const MAIN_MODULE_IDS = [
  "today",
  "strategies",
  "maker",
  "learn",
  "copy",
  "trending",
  "routines",
  "journal",
  "connectors",
] as const;

export type MainModuleId = (typeof MAIN_MODULE_IDS)[number];

export type ModuleId = MainModuleId | "account" | "settings";

export function isMainModuleId(value: unknown): value is MainModuleId {
  return typeof value === "string" && (MAIN_MODULE_IDS as readonly string[]).includes(value);
}
