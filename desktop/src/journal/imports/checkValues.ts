import { dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import type { TemplateField } from "../journalRecords";
import type { CheckedEntry } from "./importRecords";

/** "05/03/2026 14:30" in the device's zone. */
export function dateTimeText(ms: number): string {
  return `${dayMonthYear(ms)} ${hourMinute(ms)}`;
}

/** A checked entry's value as the journal shows it, " · nouvelle" after a new category value. */
export function checkedValue(entry: CheckedEntry, f: TemplateField): string {
  const v = entry.values[f.id];
  if (v === undefined) return "";
  const label = entry.labels[f.id];
  let shown: string;
  if (label !== undefined) shown = Array.isArray(label) ? label.join(", ") : label;
  else if (typeof v === "boolean") shown = v ? "Oui" : "Non";
  else if (typeof v === "number")
    shown =
      f.type === "datetime"
        ? dateTimeText(v)
        : f.type === "rating"
          ? `${v}\u00a0/\u00a05`
          : new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 8 })
              .format(v)
              .replace("-", "\u2212");
  else if (typeof v === "string") shown = v;
  else shown = "";
  return entry.newValues.includes(f.id) ? `${shown} · nouvelle` : shown;
}

/** The fields the check's table shows: up to 6 mapped, not archived, no long texts, in template order. */
export function shownFields(
  fields: readonly TemplateField[],
  mapped: readonly string[],
): TemplateField[] {
  return fields
    .filter((f) => !f.archived && f.type !== "longtext" && mapped.includes(f.id))
    .slice(0, 6);
}
