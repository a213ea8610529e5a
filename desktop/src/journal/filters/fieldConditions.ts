import { readDecimalInput } from "../journalFigures";
import type { FieldType, JournalTemplate, Operator, TemplateField } from "../journalRecords";

/** The operators a field's type offers, the first one preselected. */
export function operatorsFor(type: FieldType): Operator[] {
  switch (type) {
    case "text":
    case "longtext":
      return ["contains", "eq", "neq", "empty", "not_empty"];
    case "number":
    case "price":
    case "percent":
    case "rating":
    case "computed":
      return ["gte", "lte", "gt", "lt", "eq", "neq", "empty", "not_empty"];
    case "datetime":
      return ["gte", "lt", "empty", "not_empty"];
    case "choice":
      return ["in", "neq", "empty", "not_empty"];
    case "multichoice":
      return ["contains", "empty", "not_empty"];
    case "boolean":
      return ["eq", "empty", "not_empty"];
    default:
      return ["not_empty", "empty"];
  }
}

export const OPERATOR_LABELS: Record<Operator, string> = {
  eq: "=",
  neq: "≠",
  gt: ">",
  gte: "≥",
  lt: "<",
  lte: "≤",
  contains: "contient",
  empty: "est vide",
  not_empty: "n'est pas vide",
  in: "est l'une de",
};

/** A computed duration is asked in minutes and kept in milliseconds. */
export function isDurationField(f: TemplateField): boolean {
  return f.type === "computed" && f.formula === "duration";
}

/** What the condition's value input gives, before it becomes a filter value. */
export type ConditionInput =
  | { kind: "none" }
  | { kind: "text"; text: string }
  | { kind: "yes_no"; yes: boolean }
  | { kind: "choices"; ids: string[] }
  | { kind: "choice"; id: string }
  | { kind: "date"; ms: number | null }
  | { kind: "number"; text: string };

/** The filter value of a condition, or undefined when the input does not give one. */
export function conditionValue(
  f: TemplateField,
  op: Operator,
  input: ConditionInput,
): unknown | undefined {
  if (op === "empty" || op === "not_empty") return null;
  switch (f.type) {
    case "text":
    case "longtext":
    case "multichoice": {
      if (f.type === "multichoice" && input.kind === "choice") return input.id || undefined;
      const t = input.kind === "text" ? input.text.trim() : "";
      return t === "" ? undefined : t;
    }
    case "boolean":
      return input.kind === "yes_no" ? input.yes : undefined;
    case "choice":
      if (op === "in")
        return input.kind === "choices" && input.ids.length > 0 ? input.ids : undefined;
      return input.kind === "choice" && input.id !== "" ? input.id : undefined;
    case "datetime":
      return input.kind === "date" && input.ms !== null ? input.ms : undefined;
    case "number":
    case "price":
    case "percent":
    case "rating":
    case "computed": {
      const n = input.kind === "number" ? readDecimalInput(input.text) : null;
      if (n === null) return undefined;
      return isDurationField(f) ? n * 60000 : n;
    }
    default:
      return undefined;
  }
}

/** A field of the user's templates by id, with the label of the template that holds it. */
export function findField(templates: JournalTemplate[], fieldId: string): TemplateField | null {
  for (const t of templates) {
    const f = t.latest?.fields.find((x) => x.id === fieldId);
    if (f) return f;
  }
  return null;
}

const numberFormat = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 8 });

function optionLabel(f: TemplateField, id: unknown): string {
  return f.options?.find((o) => o.id === id)?.label ?? String(id);
}

/** A chip's text: the field's label, the operator's, and the value as the user reads it. */
export function conditionChip(
  templates: JournalTemplate[],
  fieldId: string,
  op: Operator,
  value: unknown,
): string {
  const f = findField(templates, fieldId);
  const head = f ? `${f.label} ${OPERATOR_LABELS[op]}` : `Champ retiré ${OPERATOR_LABELS[op]}`;
  if (value === null || value === undefined) return head;
  if (Array.isArray(value))
    return `${head} ${value.map((v) => (f ? optionLabel(f, v) : String(v))).join(", ")}`;
  if (typeof value === "boolean") return `${head} ${value ? "oui" : "non"}`;
  if (typeof value === "number") {
    if (f?.type === "datetime") return `${head} ${formatDate(value)}`;
    if (f && isDurationField(f)) return `${head} ${numberFormat.format(value / 60000)} min`;
    return `${head} ${numberFormat.format(value).replace("-", "−")}`;
  }
  if (f && (f.type === "choice" || f.type === "multichoice"))
    return `${head} ${optionLabel(f, value)}`;
  return `${head} « ${String(value)} »`;
}

const dateFormat = new Intl.DateTimeFormat("fr-FR", {
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
});

function formatDate(ms: number): string {
  return dateFormat.format(new Date(ms)).replace(",", "");
}
