import type { JournalCategory, JournalFilters } from "../journalRecords";
import { toggleCategoryValue } from "./filterEdits";

/** One group per category still in use: its values, archived ones only when already chosen. */
export function CategoryFilters({
  categories,
  filters,
  onChange,
}: {
  categories: JournalCategory[];
  filters: JournalFilters;
  onChange: (f: JournalFilters) => void;
}) {
  return (
    <>
      {categories
        .filter((c) => !c.archived)
        .map((c) => {
          const chosen = filters.categories.find((x) => x.categoryId === c.id)?.valueIds ?? [];
          const values = c.values.filter((v) => !v.archived || chosen.includes(v.id));
          const box = (id: string | null, label: string) => (
            <label key={id ?? "none"}>
              <input
                type="checkbox"
                checked={chosen.includes(id)}
                onChange={() => onChange(toggleCategoryValue(filters, c.id, id))}
              />
              {label}
            </label>
          );
          return (
            <fieldset key={c.id}>
              <legend>{c.name}</legend>
              <p>L'une de ces valeurs.</p>
              {values.map((v) => box(v.id, v.archived ? `${v.label} · archivée` : v.label))}
              {box(null, "Sans valeur")}
            </fieldset>
          );
        })}
    </>
  );
}
