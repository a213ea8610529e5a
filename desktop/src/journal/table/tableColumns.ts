import type { SavedView, TemplateField } from "../journalRecords";

export type ColumnSettings = SavedView["columns"];

/** The fields a table shows: listed ones in their order, the others after them, hidden ones left out. */
export function shownFields(fields: TemplateField[], columns: ColumnSettings): TemplateField[] {
  if (!columns) return fields;
  const rank = new Map(columns.order.map((id, i) => [id, i]));
  const listed = fields
    .filter((f) => rank.has(f.id))
    .sort((a, b) => (rank.get(a.id) ?? 0) - (rank.get(b.id) ?? 0));
  const rest = fields.filter((f) => !rank.has(f.id));
  return [...listed, ...rest].filter((f) => !columns.hidden.includes(f.id));
}

function settled(hidden: string[], order: string[]): ColumnSettings {
  return hidden.length === 0 && order.length === 0 ? null : { hidden, order };
}

/** Shows or hides one field; nothing hidden and no order set is no setting at all. */
export function toggleColumn(columns: ColumnSettings, fieldId: string): ColumnSettings {
  const hidden = columns?.hidden ?? [];
  const next = hidden.includes(fieldId)
    ? hidden.filter((id) => id !== fieldId)
    : [...hidden, fieldId];
  return settled(next, columns?.order ?? []);
}

export function showAllColumns(columns: ColumnSettings): ColumnSettings {
  return settled([], columns?.order ?? []);
}
