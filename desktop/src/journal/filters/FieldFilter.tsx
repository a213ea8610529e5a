import { useState } from "react";
import { dayKeyStart } from "../journalFigures";
import type { JournalFilters, JournalTemplate, Operator, TemplateField } from "../journalRecords";
import { canonical } from "../journalState";
import {
  type ConditionInput,
  conditionChip,
  conditionValue,
  findField,
  isDurationField,
  OPERATOR_LABELS,
  operatorsFor,
} from "./fieldConditions";

/** Conditions on template fields, all of which an entry must meet. */
export function FieldFilter({
  templates,
  filters,
  onChange,
}: {
  templates: JournalTemplate[];
  filters: JournalFilters;
  onChange: (f: JournalFilters) => void;
}) {
  const [fieldId, setFieldId] = useState("");
  const [op, setOp] = useState<Operator | "">("");
  const [input, setInput] = useState<ConditionInput>({ kind: "none" });
  const field = fieldId === "" ? null : findField(templates, fieldId);
  const ops = field ? operatorsFor(field.type) : [];
  const value = field && op !== "" ? conditionValue(field, op, input) : undefined;
  return (
    <fieldset>
      <legend>Champs</legend>
      <p>Toutes ces conditions.</p>
      <select
        aria-label="Champ"
        value={fieldId}
        onChange={(e) => {
          const next = findField(templates, e.target.value);
          setFieldId(e.target.value);
          setOp(next ? (operatorsFor(next.type)[0] ?? "") : "");
          setInput(next ? initialInput(next) : { kind: "none" });
        }}
      >
        <option value="">Choisir un champ…</option>
        {templates
          .filter((t) => t.latest)
          .map((t) => (
            <optgroup key={t.id} label={t.name}>
              {t.latest?.fields.map((f) => (
                <option key={f.id} value={f.id}>
                  {f.archived ? `${f.label} (archivé)` : f.label}
                </option>
              ))}
            </optgroup>
          ))}
      </select>
      {field && (
        <select
          aria-label="Condition"
          value={op}
          onChange={(e) => setOp(e.target.value as Operator)}
        >
          {ops.map((o) => (
            <option key={o} value={o}>
              {OPERATOR_LABELS[o]}
            </option>
          ))}
        </select>
      )}
      {field && op !== "" && op !== "empty" && op !== "not_empty" && (
        <ValueInput field={field} op={op} input={input} onInput={setInput} />
      )}
      <button
        type="button"
        disabled={value === undefined}
        onClick={() => {
          if (!field || op === "" || value === undefined) return;
          onChange({ ...filters, fields: [...filters.fields, { fieldId: field.id, op, value }] });
          setFieldId("");
          setOp("");
          setInput({ kind: "none" });
        }}
      >
        Ajouter
      </button>
      {filters.fields.map((c, i) => {
        const text = conditionChip(templates, c.fieldId, c.op, c.value);
        return (
          <span key={canonical(c)} className="journal-pill">
            {text}
            <button
              type="button"
              aria-label={`Retirer ${text}`}
              onClick={() =>
                onChange({ ...filters, fields: filters.fields.filter((_, j) => j !== i) })
              }
            >
              ×
            </button>
          </span>
        );
      })}
    </fieldset>
  );
}

function initialInput(f: TemplateField): ConditionInput {
  switch (f.type) {
    case "boolean":
      return { kind: "yes_no", yes: true };
    case "datetime":
      return { kind: "date", ms: null };
    case "choice":
      return { kind: "choices", ids: [] };
    case "multichoice":
      return { kind: "choice", id: "" };
    case "text":
    case "longtext":
      return { kind: "text", text: "" };
    default:
      return { kind: "number", text: "" };
  }
}

function ValueInput({
  field,
  op,
  input,
  onInput,
}: {
  field: TemplateField;
  op: Operator;
  input: ConditionInput;
  onInput: (i: ConditionInput) => void;
}) {
  const options = field.options ?? [];
  if (field.type === "boolean")
    return (
      <select
        aria-label="Valeur"
        value={input.kind === "yes_no" && !input.yes ? "no" : "yes"}
        onChange={(e) => onInput({ kind: "yes_no", yes: e.target.value === "yes" })}
      >
        <option value="yes">Oui</option>
        <option value="no">Non</option>
      </select>
    );
  if (field.type === "choice" && op === "in") {
    const ids = input.kind === "choices" ? input.ids : [];
    return (
      <fieldset className="journal-filters__values">
        <legend>Valeurs</legend>
        {options.map((o) => (
          <label key={o.id}>
            <input
              type="checkbox"
              checked={ids.includes(o.id)}
              onChange={() =>
                onInput({
                  kind: "choices",
                  ids: ids.includes(o.id) ? ids.filter((x) => x !== o.id) : [...ids, o.id],
                })
              }
            />
            {o.label}
          </label>
        ))}
      </fieldset>
    );
  }
  if (field.type === "choice" || field.type === "multichoice")
    return (
      <select
        aria-label="Valeur"
        value={input.kind === "choice" ? input.id : ""}
        onChange={(e) => onInput({ kind: "choice", id: e.target.value })}
      >
        <option value="">Choisir…</option>
        {options.map((o) => (
          <option key={o.id} value={o.id}>
            {o.label}
          </option>
        ))}
      </select>
    );
  if (field.type === "datetime")
    return (
      <input
        type="date"
        aria-label="Valeur"
        onChange={(e) =>
          onInput({ kind: "date", ms: e.target.value ? dayKeyStart(e.target.value) : null })
        }
      />
    );
  if (field.type === "text" || field.type === "longtext")
    return (
      <input
        aria-label="Valeur"
        value={input.kind === "text" ? input.text : ""}
        onChange={(e) => onInput({ kind: "text", text: e.target.value })}
      />
    );
  const duration = isDurationField(field);
  return (
    <input
      aria-label={duration ? "Valeur, en minutes" : "Valeur"}
      inputMode="decimal"
      placeholder={duration ? "minutes" : "1,5"}
      value={input.kind === "number" ? input.text : ""}
      onChange={(e) => onInput({ kind: "number", text: e.target.value })}
    />
  );
}
