import type { ReactNode } from "react";
import { Sheet } from "../kit/Sheet";
import { ListsAndSources } from "./longrun/ListsAndSources";
import {
  activeFilterCount,
  COPY_KEYS,
  type Filters,
  SORT_KEYS,
  SORT_WORDS,
  type Sort,
  type SortKey,
} from "./trendingList";

// The phone's form of the "En vogue" controls: a sticky bar of chips, each opening a sheet.

export type PhoneSheet = "sort" | "filters" | "details" | "actions" | null;

export function filtersChip(f: Filters): string {
  const n = activeFilterCount(f);
  return n === 0 ? "Filtres : aucun" : `Filtres : ${n} actif${n > 1 ? "s" : ""}`;
}

export function sortChip(sort: Sort): string {
  return `Trier : ${SORT_WORDS[sort.key].label}, ${SORT_WORDS[sort.key][sort.direction]}`;
}

export function PhoneChips({
  period,
  sort,
  filters,
  open,
  children,
}: {
  period: ReactNode;
  sort: Sort;
  filters: Filters;
  open: (sheet: PhoneSheet) => void;
  children?: ReactNode;
}) {
  return (
    <div className="trending-chips" role="toolbar" aria-label="Réglages de la liste">
      {period}
      <button type="button" className="trending-chip" onClick={() => open("sort")}>
        {sortChip(sort)}
      </button>
      <button type="button" className="trending-chip" onClick={() => open("filters")}>
        {filtersChip(filters)}
      </button>
      <button type="button" className="trending-chip" onClick={() => open("details")}>
        Détails de la liste
      </button>
      <button type="button" className="trending-chip" onClick={() => open("actions")}>
        Actions de l'analyse
      </button>
      {children}
    </div>
  );
}

export function SortSheet({
  sort,
  onSort,
  onDirection,
  onClose,
}: {
  sort: Sort;
  onSort: (key: SortKey) => void;
  onDirection: () => void;
  onClose: () => void;
}) {
  const group = (label: string, keys: readonly SortKey[]) => (
    <fieldset className="trending-phone-sheet__group">
      <legend>{label}</legend>
      {keys.map((k) => (
        <label key={k}>
          <input
            type="radio"
            name="trending-sort"
            checked={sort.key === k}
            onChange={() => onSort(k)}
          />
          {SORT_WORDS[k].label}
        </label>
      ))}
    </fieldset>
  );
  return (
    <Sheet title="Trier" onClose={onClose} detent="medium">
      <div className="trending-phone-sheet">
        <button
          type="button"
          onClick={onDirection}
          title={`Ordre : ${SORT_WORDS[sort.key][sort.direction]}.`}
        >
          Ordre {sort.direction === "desc" ? "↓" : "↑"} · {SORT_WORDS[sort.key][sort.direction]}
        </button>
        {group(
          "Le trader",
          SORT_KEYS.filter((k) => !COPY_KEYS.includes(k)),
        )}
        {group("Sa copie, à mon capital", COPY_KEYS)}
      </div>
    </Sheet>
  );
}

export function FiltersSheet({
  fields,
  onReset,
  onClose,
}: {
  fields: ReactNode;
  onReset: () => void;
  onClose: () => void;
}) {
  const footer = (
    <div className="trending-phone-sheet__buttons">
      <button type="button" title="Revient au tri et aux filtres par défaut." onClick={onReset}>
        Réinitialiser
      </button>
      <button type="button" onClick={onClose}>
        Terminé
      </button>
    </div>
  );
  return (
    <Sheet title="Filtres" onClose={onClose} footer={footer}>
      <div className="trending-phone-sheet">{fields}</div>
    </Sheet>
  );
}

/** The "Détails de la liste" sheet: each fact of the list under its own heading. */
export function DetailsSheet({
  sections,
  onClose,
}: {
  sections: readonly { title: string; body: ReactNode }[];
  onClose: () => void;
}) {
  return (
    <Sheet title="Détails de la liste" onClose={onClose}>
      <div className="trending-phone-sheet">
        {sections.map((s) => (
          <section key={s.title}>
            <h3>{s.title}</h3>
            {s.body}
          </section>
        ))}
        <ListsAndSources />
      </div>
    </Sheet>
  );
}
