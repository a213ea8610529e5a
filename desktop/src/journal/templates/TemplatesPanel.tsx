import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ApiError } from "../../foundation/apiError";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import { counted } from "../journalFigures";
import type { FieldType, JournalOverview, TemplateVersion } from "../journalRecords";
import { HistoryList } from "./HistoryList";
import {
  archiveTemplate,
  createCategory,
  createTemplate,
  deleteTemplate,
  readTemplateDetail,
  saveTemplateVersion,
} from "./shapeCalls";
import {
  canMove,
  changeType,
  chooseRole,
  type FormField,
  formFromVersion,
  isChoice,
  isDirty,
  moveField,
  newField,
  type Problem,
  problemCountLine,
  roleChoices,
  type TemplateForm,
  toDraft,
  validate,
} from "./templateForm";

export const LEAVE_TEXT = "Quitter sans enregistrer ? Tes changements seront perdus.";

interface Props {
  readonly overview: JournalOverview;
  /** A template id, "new", or null for the list. */
  readonly start: string | null;
  readonly refresh: number;
  readonly onReload: () => void;
  /** The panel tells the drawer whether leaving needs a question. */
  readonly onDirty: (dirty: boolean) => void;
}

/** Templates: the list, and the form of one template or of a new one. */
export function TemplatesPanel({ overview, start, refresh, onReload, onDirty }: Props) {
  const [shown, setShown] = useState<string | null>(start);
  const [notice, setNotice] = useState<string | null>(null);
  const [showArchived, setShowArchived] = useState(false);
  const dirty = useRef(false);
  const setDirty = useCallback(
    (d: boolean) => {
      dirty.current = d;
      onDirty(d);
    },
    [onDirty],
  );
  const leave = (next: string | null) => {
    if (dirty.current && !window.confirm(LEAVE_TEXT)) return;
    setDirty(false);
    setShown(next);
  };

  if (shown !== null)
    return (
      <TemplateFormView
        key={shown}
        overview={overview}
        templateId={shown === "new" ? null : shown}
        refresh={refresh}
        notice={notice}
        onNotice={setNotice}
        onReload={onReload}
        onDirty={setDirty}
        onList={() => leave(null)}
        onShow={(id) => {
          setDirty(false);
          setShown(id);
        }}
      />
    );
  const archived = overview.templates.filter((t) => t.archived);
  const listed = overview.templates.filter((t) => showArchived || !t.archived);
  return (
    <div className="journal-panel">
      {notice && (
        <p className="journal-notice" role="status">
          {notice}
        </p>
      )}
      <p>
        Un modèle est un type d'entrée et ses champs : Trade, Revue de la semaine, Idée… Le changer
        crée une nouvelle version ; les entrées déjà écrites gardent la leur, et un champ retiré est
        archivé, ses valeurs restent.
      </p>
      <button type="button" onClick={() => leave("new")}>
        + Nouveau modèle
      </button>
      {archived.length > 0 && (
        <label className="journal-switch">
          <input
            type="checkbox"
            role="switch"
            aria-checked={showArchived}
            checked={showArchived}
            onChange={(e) => setShowArchived(e.target.checked)}
          />
          Voir les modèles archivés ({archived.length})
        </label>
      )}
      {listed.length === 0 ? (
        <p>Aucun modèle pour l'instant.</p>
      ) : (
        <ul className="journal-rows">
          {listed.map((t) => (
            <li key={t.id}>
              <button type="button" className="journal-row" onClick={() => leave(t.id)}>
                <strong>{t.name}</strong>
                <span>
                  v{t.latestVersion} ·{" "}
                  {counted(t.latest?.fields.filter((f) => !f.archived).length ?? 0, "champ")} ·
                  modifié le {dayMonthYear(t.updatedMs)}
                </span>
                {t.latest?.isTrade && <span className="journal-mark">Trade</span>}
                {t.archived && <span className="journal-mark">Archivé</span>}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

interface FormProps {
  readonly overview: JournalOverview;
  readonly templateId: string | null;
  readonly refresh: number;
  readonly notice: string | null;
  readonly onNotice: (text: string | null) => void;
  readonly onReload: () => void;
  readonly onDirty: (dirty: boolean) => void;
  readonly onList: () => void;
  readonly onShow: (id: string) => void;
}

function TemplateFormView(props: FormProps) {
  const { overview, templateId, onNotice, onReload, onDirty } = props;
  const [versions, setVersions] = useState<TemplateVersion[] | null>(templateId ? null : []);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [startForm, setStartForm] = useState<TemplateForm>(formFromVersion(null));
  const [form, setForm] = useState<TemplateForm>(startForm);
  const [problems, setProblems] = useState<Problem[]>([]);
  const [saveError, setSaveError] = useState<{ text: string; info: boolean } | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [showArchived, setShowArchived] = useState(false);
  const template = overview.templates.find((t) => t.id === templateId) ?? null;

  // biome-ignore lint/correctness/useExhaustiveDependencies: a retry or a save reads the template again
  useEffect(() => {
    if (!templateId) return;
    const controller = new AbortController();
    setLoadError(null);
    readTemplateDetail(apiClient, templateId, controller.signal).then(
      (d) => {
        setVersions(d.versions);
        const f = formFromVersion(d.template.latest);
        setStartForm(f);
        setForm(f);
      },
      (error) => {
        if (!controller.signal.aborted) setLoadError(errorText(error));
      },
    );
    return () => controller.abort();
  }, [templateId, attempt]);

  const dirty = isDirty(startForm, form);
  useEffect(() => onDirty(dirty), [dirty, onDirty]);

  const maxCard = overview.limits.maxCardFields ?? 6;
  const maxFields = overview.limits.maxFields ?? 60;
  const live = form.fields.filter((f) => !f.archived);
  const archived = form.fields.filter((f) => f.archived);
  const onCard = form.cardFields.filter((id) => live.some((f) => f.id === id)).length;
  const latest = versions?.[0] ?? null;

  const update = (key: string, change: (f: FormField) => FormField) => {
    setForm((s) => ({ ...s, fields: s.fields.map((f) => (f.key === key ? change(f) : f)) }));
    setProblems([]);
  };
  const removeFromCard = (s: TemplateForm, id: string) => ({
    ...s,
    cardFields: s.cardFields.filter((c) => c !== id),
  });

  const save = async () => {
    if (busy) return;
    const local = validate(form);
    setProblems(local);
    setSaveError(null);
    if (local.length > 0) return;
    setBusy("save");
    try {
      const draft = toDraft(form);
      if (!templateId) {
        const made = await createTemplate(apiClient, draft);
        onReload();
        onNotice(`Modèle « ${made.template.name} » créé (v${made.version.version}).`);
        props.onShow(made.template.id);
      } else {
        const made = await saveTemplateVersion(apiClient, templateId, draft);
        onReload();
        onNotice(
          `v${made.version.version} créée : les nouvelles entrées la prennent, les anciennes gardent leur version.`,
        );
        setAttempt((n) => n + 1);
      }
    } catch (error) {
      if (error instanceof ApiError && error.status === 422) setProblems(issuesOf(error));
      const text = errorText(error);
      setSaveError({ text, info: text.startsWith("Rien n'a changé") });
    } finally {
      setBusy(null);
    }
  };

  const archive = async () => {
    if (!template) return;
    if (dirty && !window.confirm(LEAVE_TEXT)) return;
    setBusy("archive");
    try {
      await archiveTemplate(apiClient, template.id, !template.archived);
      onReload();
      onNotice(
        template.archived
          ? "Modèle désarchivé."
          : "Modèle archivé : il ne sert plus aux nouvelles entrées, ses entrées restent.",
      );
      setAttempt((n) => n + 1);
    } catch (error) {
      setSaveError({ text: errorText(error), info: false });
    } finally {
      setBusy(null);
    }
  };

  const remove = async () => {
    if (!template) return;
    setBusy("delete");
    try {
      await deleteTemplate(apiClient, template.id);
      onReload();
      onNotice(`Modèle supprimé : ${template.name}.`);
      onDirty(false);
      props.onList();
    } catch (error) {
      setSaveError({ text: errorText(error), info: false });
    } finally {
      setBusy(null);
    }
  };

  if (templateId && loadError)
    return (
      <div className="journal-panel">
        <p role="alert">
          {loadError}{" "}
          <button type="button" onClick={() => setAttempt((n) => n + 1)}>
            Réessayer
          </button>
        </p>
      </div>
    );
  if (templateId && !versions) return <p className="journal-panel">Lecture du modèle…</p>;

  const fieldProblems = (i: number) => problems.filter((p) => p.path.startsWith(`fields.${i}.`));
  const placed = (p: Problem) => p.path === "name" || /^fields\.\d+\./.test(p.path);
  const loose = problems.filter((p) => !placed(p));

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: Ctrl+Enter anywhere in the form saves
    <div
      className="journal-panel journal-template-form"
      onKeyDown={(e) => {
        if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          void save();
        }
      }}
    >
      <header className="journal-panel__head">
        <p className="journal-eyebrow">
          {templateId
            ? `Modèle · v${template?.latestVersion ?? latest?.version ?? ""}`
            : "Nouveau modèle"}
        </p>
        <h3>{templateId ? (template?.name ?? form.name) : "Nouveau modèle"}</h3>
        <button type="button" onClick={props.onList}>
          Tous les modèles
        </button>
      </header>
      {props.notice && (
        <p className="journal-notice" role="status">
          {props.notice}
        </p>
      )}
      {template?.archived && (
        <p className="journal-notice">
          Modèle archivé : il ne sert plus aux nouvelles entrées. Ses entrées restent, avec leur
          version.
        </p>
      )}
      <label>
        Nom du modèle
        <input
          value={form.name}
          maxLength={80}
          placeholder="Trade, Revue de la semaine, Idée…"
          aria-invalid={problems.some((p) => p.path === "name")}
          onChange={(e) => setForm((s) => ({ ...s, name: e.target.value }))}
        />
      </label>
      {problems
        .filter((p) => p.path === "name")
        .map((p) => (
          <p key={p.message} className="journal-problem">
            {p.message}
          </p>
        ))}
      <h4>
        Champs · {live.length}{" "}
        <span className="journal-muted">
          Sur les cartes : {onCard} / {maxCard}
        </span>
      </h4>
      {live.length === 0 && <p>Aucun champ : ajoute le premier.</p>}
      <ol className="journal-field-rows">
        {form.fields.map((f, i) =>
          f.archived ? null : (
            <FieldRow
              key={f.key}
              overview={overview}
              form={form}
              field={f}
              index={i}
              cardFull={onCard >= maxCard}
              problems={fieldProblems(i)}
              onChange={(change) => update(f.key, change)}
              onMove={(by) => setForm((s) => moveField(s, i, by))}
              onCard={(on) =>
                setForm((s) =>
                  on ? { ...s, cardFields: [...s.cardFields, f.id] } : removeFromCard(s, f.id),
                )
              }
              onRemove={() =>
                setForm((s) =>
                  f.isNew
                    ? removeFromCard(
                        { ...s, fields: s.fields.filter((x) => x.key !== f.key) },
                        f.id,
                      )
                    : removeFromCard(
                        {
                          ...s,
                          fields: s.fields.map((x) =>
                            x.key === f.key ? { ...x, archived: true } : x,
                          ),
                        },
                        f.id,
                      ),
                )
              }
              onCategoryMade={onReload}
            />
          ),
        )}
      </ol>
      <button
        type="button"
        disabled={form.fields.length >= maxFields}
        onClick={() => setForm((s) => ({ ...s, fields: [...s.fields, newField(s)] }))}
      >
        + Ajouter un champ
      </button>
      {archived.length > 0 && (
        <section>
          <h4>
            Champs archivés · {archived.length}{" "}
            <button type="button" onClick={() => setShowArchived((o) => !o)}>
              {showArchived ? "Masquer" : "Afficher"}
            </button>
          </h4>
          {showArchived && (
            <>
              <p>
                Leurs valeurs restent lisibles dans les anciennes entrées et dans le tableau. Un
                champ archivé peut revenir.
              </p>
              <ul>
                {archived.map((f) => (
                  <li key={f.key}>
                    {f.label} ·{" "}
                    {(
                      overview.fieldTypes.find((t) => t.id === f.type)?.label ?? f.type
                    ).toLowerCase()}{" "}
                    <button
                      type="button"
                      onClick={() => update(f.key, (x) => ({ ...x, archived: false }))}
                    >
                      Désarchiver
                    </button>
                  </li>
                ))}
              </ul>
            </>
          )}
        </section>
      )}
      {templateId && (
        <label>
          Note de version <span className="journal-muted">· facultative</span>
          <input
            value={form.changeNote}
            maxLength={500}
            placeholder="Ajout du champ « Respect du plan »"
            onChange={(e) => setForm((s) => ({ ...s, changeNote: e.target.value }))}
          />
        </label>
      )}
      {loose.length > 0 ? (
        <ul className="journal-problems">
          {loose.map((p) => (
            <li key={p.path + p.message}>{p.message}</li>
          ))}
        </ul>
      ) : problems.length > 0 ? (
        <p className="journal-problem">{problemCountLine(problems.length)}</p>
      ) : null}
      {saveError && (
        <p
          className={saveError.info ? "journal-notice" : "journal-problem"}
          role={saveError.info ? "status" : "alert"}
        >
          {saveError.text}
        </p>
      )}
      {latest && (
        <p className="journal-muted">
          {latest.isTrade
            ? "Modèle de trade : il a un sens, une entrée et une sortie, ses entrées comptent dans les résumés en R."
            : "Pas un modèle de trade : sans sens, entrée et sortie, ses entrées ne comptent pas dans les résumés en R."}
        </p>
      )}
      {templateId && versions && (
        <section>
          <h4>Versions · {versions.length}</h4>
          <ul>
            {versions.map((v) => (
              <li key={v.version}>
                v{v.version} · {dayMonthYear(v.createdMs)} {hourMinute(v.createdMs)} ·{" "}
                {v.changeNote ?? (v.version === 1 ? "Création du modèle" : "Sans note")} ·{" "}
                {counted(v.fields.filter((f) => !f.archived).length, "champ")}
              </li>
            ))}
          </ul>
          <HistoryList
            target={`template:${templateId}`}
            refresh={props.refresh}
            mayLeave={() => !dirty || window.confirm(LEAVE_TEXT)}
            onUndone={() => {
              onReload();
              onNotice("Modification annulée.");
              setAttempt((n) => n + 1);
            }}
          />
        </section>
      )}
      {confirmDelete && template && (
        <div className="journal-confirm" role="alertdialog" aria-label="Supprimer le modèle">
          <p>
            Supprimer le modèle « {template.name} » et ses versions ? Il est effacé pour de bon.
            Seul un modèle qui ne sert à rien se supprime : sans entrée, corbeille comprise, ni vue
            ni réglage qui le choisisse ; sinon, archive-le.
          </p>
          <button type="button" disabled={busy !== null} onClick={() => void remove()}>
            {busy === "delete" ? "Suppression…" : "Supprimer"}
          </button>
          <button type="button" disabled={busy !== null} onClick={() => setConfirmDelete(false)}>
            Annuler
          </button>
        </div>
      )}
      <footer className="journal-panel__foot">
        {templateId ? (
          <>
            <button type="button" disabled={busy !== null} onClick={() => void archive()}>
              {busy === "archive"
                ? "…"
                : template?.archived
                  ? "Désarchiver le modèle"
                  : "Archiver le modèle"}
            </button>
            <button type="button" disabled={busy !== null} onClick={() => setConfirmDelete(true)}>
              Supprimer
            </button>
            <button
              type="button"
              className="journal-primary"
              disabled={!dirty || busy !== null}
              onClick={() => void save()}
            >
              {busy === "save" ? "Enregistrement…" : "Enregistrer une nouvelle version"}
            </button>
          </>
        ) : (
          <>
            <button type="button" onClick={props.onList}>
              Annuler
            </button>
            <button
              type="button"
              className="journal-primary"
              disabled={busy !== null}
              onClick={() => void save()}
            >
              {busy === "save" ? "Enregistrement…" : "Créer le modèle"}
            </button>
          </>
        )}
      </footer>
    </div>
  );
}

export function issuesOf(error: ApiError): Problem[] {
  const body = error.body as { issues?: unknown } | null;
  const list = Array.isArray(body?.issues) ? body.issues : [];
  return list.flatMap((i) =>
    typeof i?.path === "string" && typeof i?.message === "string"
      ? [{ path: i.path, message: i.message }]
      : [],
  );
}

interface RowProps {
  readonly overview: JournalOverview;
  readonly form: TemplateForm;
  readonly field: FormField;
  readonly index: number;
  readonly cardFull: boolean;
  readonly problems: Problem[];
  readonly onChange: (change: (f: FormField) => FormField) => void;
  readonly onMove: (by: -1 | 1) => void;
  readonly onCard: (on: boolean) => void;
  readonly onRemove: () => void;
  readonly onCategoryMade: () => void;
}

function FieldRow({
  overview,
  form,
  field: f,
  index,
  cardFull,
  problems,
  onChange,
  onMove,
  onCard,
  onRemove,
  onCategoryMade,
}: RowProps) {
  const name = f.label.trim() || "ce champ";
  const roles = useMemo(() => roleChoices(overview, form, f), [overview, form, f]);
  const onCardNow = form.cardFields.includes(f.id);
  const [newOption, setNewOption] = useState("");
  const [newCategory, setNewCategory] = useState<string | null>(null);
  const [categoryError, setCategoryError] = useState<string | null>(null);
  const side = f.role === "side";
  const category = overview.categories.find((c) => c.id === f.categoryId);
  const makeCategory = async () => {
    const label = newCategory?.trim() ?? "";
    if (!label) return;
    try {
      const made = await createCategory(apiClient, label, []);
      onCategoryMade();
      onChange((x) => ({ ...x, categoryId: made.id }));
      setNewCategory(null);
    } catch (error) {
      setCategoryError(errorText(error));
    }
  };
  return (
    <li className="journal-field-row">
      <div className="journal-field-row__moves">
        <button
          type="button"
          title="Monter"
          aria-label={`Monter ${name}`}
          disabled={!canMove(form, index, -1)}
          onClick={() => onMove(-1)}
        >
          ↑
        </button>
        <button
          type="button"
          title="Descendre"
          aria-label={`Descendre ${name}`}
          disabled={!canMove(form, index, 1)}
          onClick={() => onMove(1)}
        >
          ↓
        </button>
      </div>
      <label>
        Nom du champ
        <input
          value={f.label}
          maxLength={80}
          placeholder="Nom du champ : Setup, Entrée, Note…"
          aria-invalid={problems.some((p) => p.path.endsWith(".label"))}
          onChange={(e) => onChange((x) => ({ ...x, label: e.target.value }))}
        />
      </label>
      {f.isNew ? (
        <label>
          Type
          <select
            value={f.type}
            disabled={side}
            onChange={(e) => onChange((x) => changeType(overview, x, e.target.value as FieldType))}
          >
            {overview.fieldTypes.map((t) => (
              <option key={t.id} value={t.id}>
                {t.label}
              </option>
            ))}
          </select>
        </label>
      ) : (
        <span title="Le type d'un champ ne change pas : archive-le et crée un autre champ.">
          {overview.fieldTypes.find((t) => t.id === f.type)?.label ?? f.type}
        </span>
      )}
      <button
        type="button"
        title={
          f.isNew ? "Retirer ce champ" : "Archiver : ses valeurs restent dans les anciennes entrées"
        }
        onClick={onRemove}
      >
        {f.isNew ? "Retirer" : "Archiver"}
      </button>
      <label>
        Rôle
        <select
          value={f.role ?? ""}
          disabled={roles.length === 1 && roles[0]?.disabled}
          onChange={(e) =>
            onChange((x) => chooseRole(x, (e.target.value || null) as FormField["role"]))
          }
        >
          {roles.map((r) => (
            <option key={r.id ?? ""} value={r.id ?? ""} disabled={r.disabled && r.id !== f.role}>
              {r.label}
            </option>
          ))}
        </select>
      </label>
      {f.type === "computed" ? (
        <label>
          Formule
          <select
            value={f.formula ?? "r"}
            onChange={(e) =>
              onChange((x) => ({ ...x, formula: e.target.value as FormField["formula"] }))
            }
          >
            {overview.formulas.map((m) => (
              <option key={m.id} value={m.id}>
                {m.label}
              </option>
            ))}
          </select>
        </label>
      ) : (
        <label>
          <input
            type="checkbox"
            checked={f.required}
            onChange={(e) => onChange((x) => ({ ...x, required: e.target.checked }))}
          />
          Obligatoire pour enregistrer
        </label>
      )}
      <label
        title={
          cardFull && !onCardNow
            ? "Les cartes montrent déjà le plus de champs possible."
            : undefined
        }
      >
        <input
          type="checkbox"
          checked={onCardNow}
          disabled={cardFull && !onCardNow}
          onChange={(e) => onCard(e.target.checked)}
        />
        Sur la carte
      </label>
      <label>
        Aide
        <input
          value={f.help}
          maxLength={300}
          placeholder="Une phrase sous le champ, pour toi"
          onChange={(e) => onChange((x) => ({ ...x, help: e.target.value }))}
        />
      </label>
      {isChoice(f.type) && (
        <div className="journal-choice-settings">
          {f.isNew && !side && (
            <fieldset>
              <legend>Origine des choix</legend>
              <label>
                <input
                  type="radio"
                  checked={f.source === "options"}
                  onChange={() => onChange((x) => ({ ...x, source: "options" }))}
                />
                Options du champ
              </label>
              <label>
                <input
                  type="radio"
                  checked={f.source === "category"}
                  onChange={() => onChange((x) => ({ ...x, source: "category" }))}
                />
                Une catégorie
              </label>
            </fieldset>
          )}
          {f.source === "category" ? (
            <>
              <label>
                Catégorie
                <select
                  value={f.categoryId ?? ""}
                  disabled={!f.isNew}
                  aria-invalid={problems.some((p) => p.path.endsWith(".categoryId"))}
                  onChange={(e) => onChange((x) => ({ ...x, categoryId: e.target.value || null }))}
                >
                  <option value="">Choisir…</option>
                  {overview.categories
                    .filter((c) => !c.archived || c.id === f.categoryId)
                    .map((c) => (
                      <option key={c.id} value={c.id}>
                        {c.name}
                        {c.archived ? " (archivée)" : ""}
                      </option>
                    ))}
                </select>
              </label>
              {f.isNew &&
                (newCategory === null ? (
                  <button type="button" onClick={() => setNewCategory("")}>
                    + Nouvelle catégorie
                  </button>
                ) : (
                  <span>
                    <input
                      aria-label="Nom de la nouvelle catégorie"
                      value={newCategory}
                      maxLength={80}
                      placeholder="Setup, Session, Erreur…"
                      onChange={(e) => setNewCategory(e.target.value)}
                      onKeyDown={(e) => {
                        if (e.key === "Enter" && !e.ctrlKey) {
                          e.preventDefault();
                          void makeCategory();
                        } else if (e.key === "Escape") {
                          e.preventDefault();
                          e.stopPropagation();
                          setNewCategory(null);
                        }
                      }}
                    />
                    <button type="button" onClick={() => void makeCategory()}>
                      Créer
                    </button>
                  </span>
                ))}
              {categoryError && <p role="alert">{categoryError}</p>}
              <p className="journal-muted">
                Ses valeurs sont tes choix ; elles se gèrent dans Catégories, et la catégorie donne
                sa vue « Par catégorie ».{category ? "" : ""}
              </p>
            </>
          ) : (
            <>
              <p className="journal-muted">
                {side
                  ? "Le sens a deux options fixes, lues par le code : tu peux renommer leurs libellés."
                  : "Les choix de ce champ, à toi."}
              </p>
              {f.options.map((o, j) => (
                <span key={o.key} className="journal-option">
                  <input
                    aria-label={`Option ${j + 1}`}
                    value={o.label}
                    maxLength={80}
                    onChange={(e) =>
                      onChange((x) => ({
                        ...x,
                        options: x.options.map((p) =>
                          p.key === o.key ? { ...p, label: e.target.value } : p,
                        ),
                      }))
                    }
                  />
                  {o.id === null && (
                    <button
                      type="button"
                      aria-label={`Retirer l'option ${j + 1}`}
                      onClick={() =>
                        onChange((x) => ({
                          ...x,
                          options: x.options.filter((p) => p.key !== o.key),
                        }))
                      }
                    >
                      ×
                    </button>
                  )}
                </span>
              ))}
              {!side && (
                <span>
                  <input
                    aria-label="Nouvelle option"
                    value={newOption}
                    maxLength={80}
                    placeholder="Nouvelle option, puis Entrée"
                    onChange={(e) => setNewOption(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === "Enter" && !e.ctrlKey && newOption.trim()) {
                        e.preventDefault();
                        const label = newOption.trim();
                        onChange((x) => ({
                          ...x,
                          options: [
                            ...x.options,
                            { key: `n${Date.now()}${Math.random()}`, id: null, label },
                          ],
                        }));
                        setNewOption("");
                      }
                    }}
                  />
                  <button
                    type="button"
                    onClick={() => {
                      const label = newOption.trim();
                      if (!label) return;
                      onChange((x) => ({
                        ...x,
                        options: [
                          ...x.options,
                          { key: `n${Date.now()}${Math.random()}`, id: null, label },
                        ],
                      }));
                      setNewOption("");
                    }}
                  >
                    Ajouter
                  </button>
                </span>
              )}
              {!f.isNew && f.options.some((o) => o.id !== null) && (
                <p className="journal-muted">
                  Une option déjà enregistrée se renomme, elle ne se retire pas : des entrées la
                  portent. Pour archiver des choix, relie plutôt une catégorie à un nouveau champ.
                </p>
              )}
            </>
          )}
        </div>
      )}
      {problems.length > 0 && (
        <ul className="journal-problems">
          {problems.map((p) => (
            <li key={p.path + p.message}>{p.message}</li>
          ))}
        </ul>
      )}
    </li>
  );
}
