import { useState } from "react";
import { counted, entryR } from "../journalFigures";
import type { JournalCategory, JournalTemplate } from "../journalRecords";
import { checkedValue, dateTimeText, shownFields } from "./checkValues";
import {
  belongsTo,
  blankedLine,
  checkCountLine,
  columnLabel,
  costText,
  documentWords,
  placedLine,
  samplesLine,
  usableTemplates,
} from "./importPlan";
import type { ImportCheck, ImportFile, ImportPlan, NewValue, RowProblem } from "./importRecords";

export interface Issue {
  readonly path: string;
  readonly message: string;
}

export interface FileChoice {
  readonly sheet?: number;
  readonly headerRow?: number;
  readonly templateId?: string;
}

type Props = {
  file: ImportFile;
  plan: ImportPlan;
  templates: readonly JournalTemplate[];
  categories: readonly JournalCategory[];
  check: ImportCheck | null;
  checking: boolean;
  issues: readonly Issue[];
  onPlan: (plan: ImportPlan) => void;
  onChoice: (choice: FileChoice) => void;
  onAbandon: () => void;
};

const TYPE_WORDS: Record<string, string> = {
  text: "texte court",
  longtext: "texte long",
  number: "nombre",
  price: "prix",
  percent: "pourcentage",
  datetime: "date et heure",
  choice: "choix unique",
  multichoice: "choix multiple",
  boolean: "oui / non",
  rating: "note de 1 à 5",
};

/** The mapping form: the file's choices, its first lines, which column feeds which field, and the check. */
export function MappingForm({
  file,
  plan,
  templates,
  categories,
  check,
  checking,
  issues,
  onPlan,
  onChoice,
  onAbandon,
}: Props) {
  const [previewShown, setPreviewShown] = useState(true);
  const template = templates.find((t) => t.id === plan.templateId) ?? null;
  const doc = file.document;
  const headerChoices = Math.max(10, plan.headerRow);
  const cut = file.sheets[file.sheet]?.cutColumns ?? 0;
  const issuesOf = (key: string) => issues.filter((i) => belongsTo(i.path, key));
  const placedKeys = [
    "eventColumn",
    "tagsColumn",
    ...file.targets.map((t) => `mapping.${t.fieldId}`),
  ];
  const allPlaced =
    issues.length > 0 && issues.every((i) => placedKeys.some((k) => belongsTo(i.path, k)));

  const columnSelect = (
    label: string,
    value: number | null,
    onChange: (v: number | null) => void,
    key: string,
  ) => {
    const samples = value === null ? null : samplesLine(file.columns, value);
    return (
      <td>
        <select
          aria-label={label}
          value={value === null ? "" : String(value)}
          onChange={(e) => onChange(e.target.value === "" ? null : Number(e.target.value))}
        >
          <option value="">— aucune colonne</option>
          {file.columns.map((c) => (
            <option key={c.index} value={c.index}>
              {columnLabel(file.columns, c.index)}
            </option>
          ))}
        </select>
        {samples && (
          <span className="imports-samples" title={samples.title}>
            {samples.shown}
          </span>
        )}
        {issuesOf(key).map((i) => (
          <span key={i.message} className="imports-row-problem" role="alert">
            {i.message}
          </span>
        ))}
      </td>
    );
  };

  return (
    <div className="imports-map">
      {doc?.read && (
        <div className="imports-agent-read">
          <p>
            Tableau lu par l'agent dans {documentWords(doc.kind, doc.pages)}.{" "}
            {doc.checked
              ? blankedLine(doc.blanked)
              : "Le code n'a pas pu les comparer au document : vérifie chaque valeur dans l'aperçu avant d'importer."}
            {doc.more &&
              " Le document compte plus de lignes que l'agent n'en a lu : découpe-le pour importer le reste."}
          </p>
          {doc.note && <p>L'agent : « {doc.note} »</p>}
          <p className="imports-muted">
            {doc.model} · {costText(doc.costUsd)}
          </p>
        </div>
      )}
      <p className="imports-file-line">
        <strong>{file.name}</strong>
        {file.source.kind === "library" && " · de la bibliothèque, non modifié"} ·{" "}
        {counted(file.rows, "ligne")} de données
        {file.sheets.length > 1 && ` dans « ${file.sheets[file.sheet]?.name ?? ""} »`}
        {file.export &&
          ` · export du journal : ses dates sont lues dans le fuseau ${file.export.timeZone}`}
        {cut > 0 &&
          ` · ${counted(cut, "colonne")} au-delà de la limite, ${cut > 1 ? "laissées" : "laissée"} de côté`}{" "}
        <button type="button" onClick={onAbandon}>
          Abandonner ce fichier
        </button>
      </p>

      <div className="imports-choices">
        {file.sheets.length > 1 && (
          <label>
            Feuille
            <select
              value={plan.sheet}
              onChange={(e) => onChoice({ sheet: Number(e.target.value) })}
            >
              {file.sheets.map((s) => (
                <option key={s.index} value={s.index} disabled={s.tooLarge || s.rows === 0}>
                  {s.name} · {counted(s.rows, "ligne")}
                  {s.tooLarge ? " (trop grande)" : ""}
                </option>
              ))}
            </select>
          </label>
        )}
        <label>
          Ligne des en-têtes
          <select
            value={plan.headerRow}
            onChange={(e) => onChoice({ headerRow: Number(e.target.value) })}
          >
            <option value={0}>Aucune : pas d'en-tête</option>
            {Array.from({ length: headerChoices }, (_, i) => i + 1).map((n) => (
              <option key={n} value={n}>
                Ligne {n}
              </option>
            ))}
          </select>
        </label>
        <label>
          Modèle des entrées
          <select
            value={plan.templateId}
            onChange={(e) => onChoice({ templateId: e.target.value })}
          >
            {usableTemplates(templates).map((t) => (
              <option key={t.id} value={t.id}>
                {t.name}
              </option>
            ))}
          </select>
        </label>
      </div>

      <section className="imports-preview">
        <h4>
          Le fichier · ses {file.preview.length} premières lignes{" "}
          <button
            type="button"
            aria-expanded={previewShown}
            onClick={() => setPreviewShown((s) => !s)}
          >
            {previewShown ? "Masquer" : "Afficher"}
          </button>
        </h4>
        {previewShown && (
          <div className="imports-scroll">
            <table aria-label="Premières lignes du fichier">
              <thead>
                <tr>
                  <th scope="col">Ligne</th>
                  {file.columns.map((c) => (
                    <th scope="col" key={c.index}>
                      {c.letter}
                      {!c.header.startsWith("Colonne ") && (
                        <span className="imports-muted"> {c.header}</span>
                      )}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {file.preview.map((row, i) => (
                  <tr key={file.previewRows[i] ?? i}>
                    <th scope="row">{file.previewRows[i]}</th>
                    {file.columns.map((c) => (
                      <td key={c.index}>{row[c.index] ?? ""}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </section>

      <section>
        <h4>Correspondance des colonnes</h4>
        <p className="imports-muted">
          {file.suggested && file.suggested.templateId === plan.templateId
            ? "Le code a choisi les colonnes dont l'en-tête ressemble au champ, sans IA : corrige ce qui ne va pas."
            : "Choisis la colonne de chaque champ : un champ sans colonne reste vide."}
        </p>
        <table
          className="imports-mapping"
          aria-label="Correspondance entre les champs du modèle et les colonnes du fichier"
        >
          <thead>
            <tr>
              <th scope="col">Champ de « {template?.name ?? ""} »</th>
              <th scope="col">Colonne du fichier</th>
            </tr>
          </thead>
          <tbody>
            <tr>
              <th scope="row">
                Date de chaque entrée <span className="imports-muted">· date et heure</span>
                {plan.eventColumn === null && (
                  <span className="imports-muted"> — L'ouverture du trade (sinon sa clôture)</span>
                )}
              </th>
              {columnSelect(
                "Date de chaque entrée",
                plan.eventColumn,
                (v) => onPlan({ ...plan, eventColumn: v }),
                "eventColumn",
              )}
            </tr>
            {file.targets.map((t) => (
              <tr key={t.fieldId}>
                <th scope="row">
                  {t.label} <span className="imports-muted">· {TYPE_WORDS[t.type] ?? t.type}</span>
                </th>
                {columnSelect(
                  t.label,
                  plan.mapping[t.fieldId]?.column ?? null,
                  (v) => {
                    const mapping = { ...plan.mapping };
                    if (v === null) delete mapping[t.fieldId];
                    else
                      mapping[t.fieldId] = {
                        column: v,
                        transform: mapping[t.fieldId]?.transform ?? null,
                      };
                    onPlan({ ...plan, mapping });
                  },
                  `mapping.${t.fieldId}`,
                )}
              </tr>
            ))}
            <tr>
              <th scope="row">
                Étiquettes <span className="imports-muted">séparées par des virgules</span>
              </th>
              {columnSelect(
                "Étiquettes",
                plan.tagsColumn,
                (v) => onPlan({ ...plan, tagsColumn: v }),
                "tagsColumn",
              )}
            </tr>
          </tbody>
        </table>
        {allPlaced && (
          <p className="imports-row-problem" role="alert">
            {placedLine(issues.length)}
          </p>
        )}
      </section>

      <div className="imports-choices">
        <label>
          Dates
          <select
            value={plan.dateOrder}
            onChange={(e) =>
              onPlan({ ...plan, dateOrder: e.target.value as ImportPlan["dateOrder"] })
            }
          >
            <option value="auto">Lues par le code</option>
            <option value="dmy">Jour d'abord (31/12/2026)</option>
            <option value="mdy">Mois d'abord (12/31/2026)</option>
            <option value="ymd">Année d'abord (2026-12-31)</option>
          </select>
        </label>
        <label>
          Nombres
          <select
            value={plan.decimal}
            onChange={(e) => onPlan({ ...plan, decimal: e.target.value as ImportPlan["decimal"] })}
          >
            <option value="auto">Lus par le code</option>
            <option value="comma">Virgule décimale (3 120,5)</option>
            <option value="point">Point décimal (3,120.5)</option>
          </select>
        </label>
        <p className="imports-muted">
          Les dates sans fuseau sont lues dans le tien ({plan.timeZone}).
        </p>
      </div>

      <CheckView
        check={check}
        checking={checking}
        plan={plan}
        template={template}
        categories={categories}
      />
    </div>
  );
}

function CheckView({
  check,
  checking,
  plan,
  template,
  categories,
}: {
  check: ImportCheck | null;
  checking: boolean;
  plan: ImportPlan;
  template: JournalTemplate | null;
  categories: readonly JournalCategory[];
}) {
  if (!check)
    return checking ? (
      <p className="imports-muted">Le code vérifie chaque ligne du fichier…</p>
    ) : null;
  const fields = shownFields(template?.latest?.fields ?? [], Object.keys(plan.mapping));
  return (
    <section className="imports-check" aria-busy={checking}>
      <h4>Vérifié par le code</h4>
      <p>{checkCountLine(check)}</p>
      <NewValues values={check.newValues} categories={categories} />
      <div className="imports-scroll">
        <table aria-label="Les premières entrées, telles qu'elles seront créées">
          <thead>
            <tr>
              <th scope="col">Ligne</th>
              <th scope="col">Date</th>
              <th scope="col">Titre</th>
              {fields.map((f) => (
                <th scope="col" key={f.id}>
                  {f.label}
                </th>
              ))}
              <th scope="col">R</th>
            </tr>
          </thead>
          <tbody>
            {check.entries.map((e) => (
              <tr key={e.row} className={e.ready ? "" : "imports-skipped"}>
                <th scope="row">{e.row}</th>
                <td>{e.eventMs === null ? "—" : dateTimeText(e.eventMs)}</td>
                <td>
                  {e.ready ? "✓ " : "✗ "}
                  {e.title}
                  {e.problems.length > 0 && ` · ${e.problems.map((p) => p.message).join(" ; ")}`}
                </td>
                {fields.map((f) => (
                  <td key={f.id}>{checkedValue(e, f)}</td>
                ))}
                <td>{e.computed ? entryR(e.computed.r) : "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p className="imports-muted">
        R avant frais, calculé par le code ; vide sans stop ni risque en devise.
      </p>
      <Problems problems={check.problems} count={check.problemCount} />
      <p className="imports-muted">Dates lues dans le fuseau {check.timeZone}.</p>
    </section>
  );
}

export function NewValues({
  values,
  categories,
}: {
  values: readonly NewValue[];
  categories: readonly JournalCategory[];
}) {
  if (values.length === 0) return null;
  return (
    <div className="imports-new-values">
      <p>Nouvelles valeurs, ajoutées à leur catégorie à l'import</p>
      <ul>
        {values.map((v) => (
          <li key={v.valueId}>
            <span className={`imports-swatch imports-swatch--${v.color}`} aria-hidden="true" />
            {categories.find((c) => c.id === v.categoryId)?.name ?? "Catégorie"} : « {v.label} » ·{" "}
            {counted(v.rows, "ligne")}
          </li>
        ))}
      </ul>
      <p className="imports-muted">
        L'annulation de l'import les retire, tant que rien d'autre ne les utilise.
      </p>
    </div>
  );
}

export function Problems({ problems, count }: { problems: readonly RowProblem[]; count: number }) {
  const [all, setAll] = useState(false);
  if (count === 0) return null;
  const shown = all ? problems : problems.slice(0, 8);
  return (
    <div className="imports-problems">
      <p>
        {counted(count, "problème")}, ligne par ligne
        {count > problems.length ? ` (les ${problems.length} premiers)` : ""}
      </p>
      <ul>
        {shown.map((p, i) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: a row may hold several problems
          <li key={`${p.row}-${i}`}>
            Ligne {p.row}
            {p.column ? ` · colonne ${p.column}` : ""} : {p.message}
          </li>
        ))}
      </ul>
      {!all && problems.length > 8 && (
        <button type="button" onClick={() => setAll(true)}>
          Voir les {problems.length}
        </button>
      )}
    </div>
  );
}
