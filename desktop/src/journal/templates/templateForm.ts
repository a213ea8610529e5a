import type { FieldType, Formula, JournalOverview, Role, TemplateVersion } from "../journalRecords";
import type { TemplateDraft } from "./shapeCalls";

// The template form's state and rules, apart from its view so they can be tested alone.

export interface FormOption {
  readonly key: string;
  readonly id: string | null;
  readonly label: string;
}

export interface FormField {
  readonly key: string;
  readonly id: string;
  readonly isNew: boolean;
  readonly label: string;
  readonly type: FieldType;
  readonly role: Role | null;
  readonly required: boolean;
  readonly archived: boolean;
  readonly help: string;
  readonly source: "options" | "category";
  readonly options: FormOption[];
  readonly categoryId: string | null;
  readonly formula: Formula | null;
}

export interface TemplateForm {
  readonly name: string;
  readonly fields: FormField[];
  readonly cardFields: string[];
  readonly changeNote: string;
}

let keys = 0;
const nextKey = () => `k${++keys}`;

/** A field id: "f" and 8 lower-case hexadecimal digits from 4 random bytes, redrawn on collision. */
export function freshFieldId(taken: ReadonlySet<string>): string {
  for (;;) {
    const bytes = new Uint8Array(4);
    crypto.getRandomValues(bytes);
    const id = `f${[...bytes].map((b) => b.toString(16).padStart(2, "0")).join("")}`;
    if (!taken.has(id)) return id;
  }
}

export const isChoice = (t: FieldType) => t === "choice" || t === "multichoice";

export function formFromVersion(v: TemplateVersion | null): TemplateForm {
  if (!v) return { name: "", fields: [], cardFields: [], changeNote: "" };
  return {
    name: v.name,
    fields: v.fields.map((f) => ({
      key: nextKey(),
      id: f.id,
      isNew: false,
      label: f.label,
      type: f.type,
      role: f.role,
      required: f.required,
      archived: f.archived,
      help: f.help ?? "",
      source: f.categoryId ? "category" : "options",
      options: (f.options ?? []).map((o) => ({ key: nextKey(), id: o.id, label: o.label })),
      categoryId: f.categoryId,
      formula: f.formula,
    })),
    cardFields: v.cardFields,
    changeNote: "",
  };
}

export function newField(form: TemplateForm): FormField {
  return {
    key: nextKey(),
    id: freshFieldId(new Set(form.fields.map((f) => f.id))),
    isNew: true,
    label: "",
    type: "text",
    role: null,
    required: false,
    archived: false,
    help: "",
    source: "options",
    options: [],
    categoryId: null,
    formula: null,
  };
}

/** What decides dirtiness: the form without its local keys. */
function comparable(form: TemplateForm) {
  return JSON.stringify({
    ...form,
    fields: form.fields.map(({ key: _k, options, ...f }) => ({
      ...f,
      options: options.map(({ key: _o, ...o }) => o),
    })),
  });
}
export const isDirty = (start: TemplateForm, now: TemplateForm) =>
  comparable(start) !== comparable(now);

/** Swaps the field at `index` with the nearest live field in that direction (none: unchanged). */
export function moveField(form: TemplateForm, index: number, by: -1 | 1): TemplateForm {
  let other = index + by;
  while (other >= 0 && other < form.fields.length && form.fields[other]?.archived) other += by;
  if (other < 0 || other >= form.fields.length) return form;
  const fields = [...form.fields];
  const a = fields[index];
  const b = fields[other];
  if (!a || !b) return form;
  fields[index] = b;
  fields[other] = a;
  return { ...form, fields };
}

/** Whether a move that way has a live field to swap with. */
export function canMove(form: TemplateForm, index: number, by: -1 | 1): boolean {
  return moveField(form, index, by) !== form;
}

export interface RoleChoice {
  readonly id: Role | null;
  readonly label: string;
  readonly disabled: boolean;
}

/** The roles offered to one field: those fitting its type, held ones disabled and named. */
export function roleChoices(
  overview: Pick<JournalOverview, "roles">,
  form: TemplateForm,
  field: FormField,
): RoleChoice[] {
  const fitting = overview.roles.filter((r) => r.types.includes(field.type));
  if (fitting.length === 0) return [{ id: null, label: "Aucun pour ce type", disabled: true }];
  const out: RoleChoice[] = [{ id: null, label: "Aucun", disabled: false }];
  for (const r of fitting) {
    const holder = form.fields.find((f) => f.key !== field.key && !f.archived && f.role === r.id);
    if (holder) {
      out.push({
        id: r.id,
        label: `${r.label} (déjà : ${holder.label.trim() || "un autre champ"})`,
        disabled: true,
      });
    } else if (r.id === "side" && !field.isNew && field.role !== "side") {
      out.push({ id: r.id, label: `${r.label} (un nouveau champ seulement)`, disabled: true });
    } else {
      out.push({ id: r.id, label: r.label, disabled: false });
    }
  }
  return out;
}

export function changeType(
  overview: Pick<JournalOverview, "roles">,
  field: FormField,
  type: FieldType,
): FormField {
  const keepRole =
    field.role !== null &&
    overview.roles.some((r) => r.id === field.role && r.types.includes(type));
  const choice = isChoice(type);
  return {
    ...field,
    type,
    role: keepRole ? field.role : null,
    required: type === "computed" ? false : field.required,
    formula: type === "computed" ? (field.formula ?? "r") : null,
    source: choice ? field.source : "options",
    options: choice ? field.options : [],
    categoryId: choice ? field.categoryId : null,
  };
}

/** Choosing a role; `side` makes the field a choice of exactly long and short. */
export function chooseRole(field: FormField, role: Role | null): FormField {
  if (role !== "side") return { ...field, role };
  const label = (id: string, fallback: string) =>
    field.options.find((o) => o.id === id)?.label ?? fallback;
  return {
    ...field,
    role,
    type: "choice",
    source: "options",
    categoryId: null,
    formula: null,
    options: [
      { key: nextKey(), id: "long", label: label("long", "Long") },
      { key: nextKey(), id: "short", label: label("short", "Short") },
    ],
  };
}

export interface Problem {
  readonly path: string;
  readonly message: string;
}

export function validate(form: TemplateForm): Problem[] {
  const out: Problem[] = [];
  if (form.name.trim() === "") out.push({ path: "name", message: "Donne un nom au modèle." });
  form.fields.forEach((f, i) => {
    if (f.label.trim() === "")
      out.push({ path: `fields.${i}.label`, message: "Donne un nom au champ." });
    if (isChoice(f.type) && f.source === "category" && !f.categoryId)
      out.push({ path: `fields.${i}.categoryId`, message: "Choisis la catégorie." });
    if (isChoice(f.type) && f.source === "options" && f.options.some((o) => o.label.trim() === ""))
      out.push({ path: `fields.${i}.options`, message: "Chaque option a un nom." });
  });
  return out;
}

/** The count line when every problem has its place. */
export function problemCountLine(n: number): string {
  return n === 1
    ? "1 problème à corriger, indiqué à son champ."
    : `${n} problèmes à corriger, indiqués à leurs champs.`;
}

export function toDraft(form: TemplateForm): TemplateDraft {
  const live = new Set(form.fields.filter((f) => !f.archived).map((f) => f.id));
  return {
    name: form.name.trim(),
    fields: form.fields.map((f) => {
      const choice = isChoice(f.type);
      return {
        id: f.id,
        label: f.label.trim(),
        type: f.type,
        role: f.role,
        required: f.type === "computed" ? false : f.required,
        archived: f.archived,
        help: f.help.trim() === "" ? null : f.help.trim(),
        options:
          choice && f.source === "options"
            ? f.options.map((o) => (o.id ? { id: o.id, label: o.label } : { label: o.label }))
            : null,
        categoryId: choice && f.source === "category" ? f.categoryId : null,
        formula: f.type === "computed" ? f.formula : null,
      };
    }),
    cardFields: form.cardFields.filter((id) => live.has(id)),
    changeNote: form.changeNote.trim() === "" ? null : form.changeNote.trim(),
  };
}
