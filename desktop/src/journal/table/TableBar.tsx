import { useEffect, useRef, useState } from "react";
import { counted } from "../journalFigures";
import type { JournalTemplate } from "../journalRecords";
import { type ColumnSettings, showAllColumns, toggleColumn } from "./tableColumns";

/** Above the table: which template it shows, and which of its fields are columns. */
export function TableBar({
  templates,
  templateId,
  columns,
  onTemplate,
  onColumns,
}: {
  templates: JournalTemplate[];
  templateId: string | null;
  columns: ColumnSettings;
  onTemplate: (id: string) => void;
  onColumns: (c: ColumnSettings) => void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);
  const template = templates.find((t) => t.id === templateId);
  const fields = template?.latest?.fields ?? [];
  const hidden = columns?.hidden.filter((id) => fields.some((f) => f.id === id)).length ?? 0;
  return (
    <div className="journal-tablebar">
      <label>
        Modèle
        <select value={templateId ?? ""} onChange={(e) => onTemplate(e.target.value)}>
          {templates
            .filter((t) => t.latest)
            .map((t) => (
              <option key={t.id} value={t.id}>
                {t.archived ? `${t.name} (archivé)` : t.name}
              </option>
            ))}
        </select>
      </label>
      <div className="journal-tablebar__columns" ref={box}>
        <button type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {hidden > 0 ? `Colonnes (${counted(hidden, "masquée")})` : "Colonnes"}
        </button>
        {open && (
          <fieldset className="journal-tablebar__menu">
            <legend>Colonnes affichées</legend>
            {fields.map((f) => (
              <label key={f.id}>
                <input
                  type="checkbox"
                  checked={!columns?.hidden.includes(f.id)}
                  onChange={() => onColumns(toggleColumn(columns, f.id))}
                />
                {f.archived ? `${f.label} · archivé` : f.label}
              </label>
            ))}
            <button type="button" onClick={() => onColumns(showAllColumns(columns))}>
              Tout afficher
            </button>
          </fieldset>
        )}
      </div>
    </div>
  );
}
