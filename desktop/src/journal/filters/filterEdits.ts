import type { JournalFilters, StrategyLink } from "../journalRecords";

/** Ticks or unticks one value of a category; unticking the last one drops the category's filter. */
export function toggleCategoryValue(
  filters: JournalFilters,
  categoryId: string,
  valueId: string | null,
): JournalFilters {
  const current = filters.categories.find((c) => c.categoryId === categoryId);
  const others = filters.categories.filter((c) => c.categoryId !== categoryId);
  if (!current) return { ...filters, categories: [...others, { categoryId, valueIds: [valueId] }] };
  const ticked = current.valueIds.includes(valueId);
  const valueIds = ticked
    ? current.valueIds.filter((v) => v !== valueId)
    : [...current.valueIds, valueId];
  if (valueIds.length === 0) return { ...filters, categories: others };
  return {
    ...filters,
    categories: filters.categories.map((c) =>
      c.categoryId === categoryId ? { categoryId, valueIds } : c,
    ),
  };
}

/** Adds a strategy link; an identical pair takes the place of the one already there. */
export function addStrategyLink(filters: JournalFilters, link: StrategyLink): JournalFilters {
  const same = (s: StrategyLink) => s.strategyId === link.strategyId && s.version === link.version;
  const at = filters.strategies.findIndex(same);
  if (at === -1) return { ...filters, strategies: [...filters.strategies, link] };
  return { ...filters, strategies: filters.strategies.map((s, i) => (i === at ? link : s)) };
}

export function removeStrategyLink(filters: JournalFilters, link: StrategyLink): JournalFilters {
  return {
    ...filters,
    strategies: filters.strategies.filter(
      (s) => !(s.strategyId === link.strategyId && s.version === link.version),
    ),
  };
}
