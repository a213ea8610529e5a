import type { JournalFilters, ViewSpec } from "./journalRecords";

/** JSON with object keys sorted at every depth: equal settings give equal texts. */
export function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, v) =>
    v && typeof v === "object" && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  );
}

/** A view that can be queried. */
export function isComplete(view: ViewSpec): boolean {
  if (view.kind === "calendar") return view.calendar !== null;
  if (view.kind === "category") return view.categoryId !== null;
  if (view.kind === "table") return view.templateId !== null;
  return true;
}

/** The count shown on the filter button; the search text is not counted. */
export function activeFilterCount(f: JournalFilters): number {
  return (
    (f.fromMs !== null || f.toMs !== null ? 1 : 0) +
    (f.templateIds.length > 0 ? 1 : 0) +
    (f.statuses.length === 1 ? 1 : 0) +
    (f.sources.length > 0 ? 1 : 0) +
    f.tags.length +
    f.categories.length +
    (f.result !== null ? 1 : 0) +
    (f.rMin !== null || f.rMax !== null ? 1 : 0) +
    f.strategies.length +
    f.fields.length
  );
}
