import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { queryJournal } from "../journalCalls";
import {
  type Color,
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  DEFAULT_VIEW,
  type JournalCategory,
  type JournalOverview,
} from "../journalRecords";
import { HistoryList } from "./HistoryList";
import {
  addCategoryValue,
  changeCategory,
  changeCategoryValue,
  createCategory,
  mergeCategoryValues,
  readHistory,
  undoHistory,
} from "./shapeCalls";
import { LEAVE_TEXT } from "./TemplatesPanel";

export const COLOR_LABELS: Record<Color, string> = {
  sun: "Soleil",
  orange: "Orange",
  ember: "Braise",
  cream: "Crème",
  sand: "Sable",
  faint: "Discret",
};

const entriesPass = (n: number) =>
  n === 1
    ? "1 entrée passe de l'une à l'autre (hors corbeille)."
    : `${n} entrées passent de l'une à l'autre (hors corbeille).`;

interface Props {
  readonly overview: JournalOverview;
  readonly start: string | null;
  readonly timeZone: string;
  readonly refresh: number;
  readonly onReload: () => void;
  readonly onDirty: (dirty: boolean) => void;
}

/** Categories: the list, a new one, and the form of one with its values and merges. */
export function CategoriesPanel({ overview, start, timeZone, refresh, onReload, onDirty }: Props) {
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
    setNotice(null);
    setShown(next);
  };
  if (shown === "new")
    return (
      <NewCategory
        overview={overview}
        onDirty={setDirty}
        onList={() => leave(null)}
        onMade={(c) => {
          setDirty(false);
          onReload();
          setNotice(
            `Catégorie « ${c.name} » créée : relie-la à un champ de choix de tes modèles, elle donne aussi sa vue « Par catégorie ».`,
          );
          setShown(c.id);
        }}
      />
    );
  if (shown !== null)
    return (
      <CategoryForm
        key={shown}
        overview={overview}
        categoryId={shown}
        timeZone={timeZone}
        refresh={refresh}
        notice={notice}
        onNotice={setNotice}
        onReload={onReload}
        onList={() => leave(null)}
      />
    );
  const archived = overview.categories.filter((c) => c.archived);
  const listed = overview.categories.filter((c) => showArchived || !c.archived);
  return (
    <div className="journal-panel">
      <p>
        Une catégorie est une liste de valeurs à toi : Setup, Session, Type d'erreur, Contexte de
        marché… Elle sert de choix dans tes modèles et donne une vue « Par catégorie ». Ses valeurs
        sont les tiennes : Tavro n'en invente aucune.
      </p>
      <button type="button" onClick={() => leave("new")}>
        + Nouvelle catégorie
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
          Voir les catégories archivées ({archived.length})
        </label>
      )}
      {listed.length === 0 ? (
        <p>Aucune catégorie pour l'instant.</p>
      ) : (
        <ul className="journal-rows">
          {listed.map((c) => {
            const live = c.values.filter((v) => !v.archived);
            return (
              <li key={c.id}>
                <button type="button" className="journal-row" onClick={() => leave(c.id)}>
                  <strong>{c.name}</strong>
                  <span>
                    {live.length === 0
                      ? "Aucune valeur"
                      : live.slice(0, 8).map((v) => (
                          <span key={v.id} className="journal-chip">
                            <span
                              className={`journal-swatch journal-swatch--${v.color}`}
                              aria-hidden="true"
                            />
                            {v.label}
                          </span>
                        ))}
                    {live.length > 8 && ` +${live.length - 8}`}
                  </span>
                  {c.archived && <span className="journal-mark">Archivée</span>}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function ColorChoice({
  value,
  label,
  colors,
  onChange,
}: {
  value: Color;
  label: string;
  colors: Color[];
  onChange: (c: Color) => void;
}) {
  return (
    <select aria-label={label} value={value} onChange={(e) => onChange(e.target.value as Color)}>
      {colors.map((c) => (
        <option key={c} value={c}>
          {COLOR_LABELS[c]}
        </option>
      ))}
    </select>
  );
}

function NewCategory({
  overview,
  onDirty,
  onList,
  onMade,
}: {
  overview: JournalOverview;
  onDirty: (d: boolean) => void;
  onList: () => void;
  onMade: (c: JournalCategory) => void;
}) {
  const [name, setName] = useState("");
  const [values, setValues] = useState<{ label: string; color: Color }[]>([]);
  const [label, setLabel] = useState("");
  const [color, setColor] = useState<Color>("sun");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(
    () => onDirty(name !== "" || values.length > 0 || label !== ""),
    [name, values, label, onDirty],
  );
  const add = () => {
    const l = label.trim();
    if (!l) return;
    if (!values.some((v) => v.label.toLowerCase() === l.toLowerCase()))
      setValues((vs) => [...vs, { label: l, color }]);
    setLabel("");
  };
  const create = async () => {
    if (name.trim() === "") {
      setError("Donne un nom à la catégorie.");
      return;
    }
    setBusy(true);
    try {
      onMade(await createCategory(apiClient, name.trim(), values));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="journal-panel">
      <header className="journal-panel__head">
        <h3>Nouvelle catégorie</h3>
        <button type="button" onClick={onList}>
          Toutes les catégories
        </button>
      </header>
      <label>
        Nom
        <input
          value={name}
          maxLength={80}
          placeholder="Setup, Session, Erreur…"
          onChange={(e) => setName(e.target.value)}
        />
      </label>
      <h4>Valeurs · {values.length}</h4>
      <p className="journal-muted">
        Les tiennes : tu pourras en ajouter, en renommer, en fusionner plus tard. Une catégorie peut
        aussi partir vide.
      </p>
      <p>
        {values.map((v) => (
          <span key={v.label} className="journal-chip">
            <span className={`journal-swatch journal-swatch--${v.color}`} aria-hidden="true" />
            {v.label}
            <button
              type="button"
              aria-label={`Retirer ${v.label}`}
              onClick={() => setValues((vs) => vs.filter((x) => x !== v))}
            >
              ×
            </button>
          </span>
        ))}
      </p>
      <span>
        <input
          aria-label="Nouvelle valeur"
          value={label}
          maxLength={80}
          placeholder="cassure, retest… puis Entrée"
          onChange={(e) => setLabel(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              add();
            }
          }}
        />
        <ColorChoice
          value={color}
          label="Couleur de la nouvelle valeur"
          colors={overview.colors}
          onChange={setColor}
        />
        <button type="button" onClick={add}>
          Ajouter
        </button>
      </span>
      {error && <p role="alert">{error}</p>}
      <footer className="journal-panel__foot">
        <button type="button" onClick={onList}>
          Annuler
        </button>
        <button
          type="button"
          className="journal-primary"
          disabled={busy}
          onClick={() => void create()}
        >
          {busy ? "Création…" : "Créer la catégorie"}
        </button>
      </footer>
    </div>
  );
}

interface FormProps {
  readonly overview: JournalOverview;
  readonly categoryId: string;
  readonly timeZone: string;
  readonly refresh: number;
  readonly notice: string | null;
  readonly onNotice: (text: string | null) => void;
  readonly onReload: () => void;
  readonly onList: () => void;
}

function CategoryForm({
  overview,
  categoryId,
  timeZone,
  refresh,
  notice,
  onNotice,
  onReload,
  onList,
}: FormProps) {
  const category = overview.categories.find((c) => c.id === categoryId) ?? null;
  const [name, setName] = useState(category?.name ?? "");
  const [error, setError] = useState<string | null>(null);
  const [mergeBatch, setMergeBatch] = useState<string | null>(null);
  const [merging, setMerging] = useState<{
    from: string;
    into: string;
    count: number | null;
    busy: boolean;
  } | null>(null);
  const [showArchived, setShowArchived] = useState(false);
  const [label, setLabel] = useState("");
  const [color, setColor] = useState<Color>("sun");

  const act = async (work: () => Promise<unknown>, ok: string | null) => {
    setError(null);
    try {
      await work();
      onReload();
      if (ok !== null) {
        onNotice(ok);
        setMergeBatch(null);
      }
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    }
  };

  // The merge's live count: the entries outside the trash that hold the value.
  const from = merging?.from ?? null;
  useEffect(() => {
    if (!from) return;
    const controller = new AbortController();
    queryJournal(
      apiClient,
      {
        view: DEFAULT_VIEW,
        filters: { ...DEFAULT_FILTERS, categories: [{ categoryId, valueIds: [from] }] },
        sort: DEFAULT_SORT,
        offset: 0,
        limit: 1,
        timeZone,
      },
      controller.signal,
    ).then(
      (r) => setMerging((m) => (m && m.from === from ? { ...m, count: r.total } : m)),
      () => {},
    );
    return () => controller.abort();
  }, [from, categoryId, timeZone]);

  if (!category)
    return (
      <div className="journal-panel">
        <h3>Catégorie introuvable</h3>
        <p>Cette catégorie n'existe plus.</p>
        <button type="button" onClick={onList}>
          Toutes les catégories
        </button>
      </div>
    );
  const live = category.values.filter((v) => !v.archived);
  const archived = category.values.filter((v) => v.archived);
  const labelOf = (id: string | null) => category.values.find((v) => v.id === id)?.label ?? null;

  const merge = async () => {
    if (!merging) return;
    setMerging({ ...merging, busy: true });
    try {
      const done = await mergeCategoryValues(apiClient, category.id, merging.from, merging.into);
      onReload();
      onNotice(
        `« ${labelOf(merging.from)} » fusionnée dans « ${labelOf(merging.into)} » : ${done.entries === 1 ? "1 entrée changée" : `${done.entries} entrées changées`}.`,
      );
      setMergeBatch(done.historyBatchId);
      setMerging(null);
    } catch (e) {
      setError(errorText(e));
      setMerging({ ...merging, busy: false });
    }
  };
  const undoMerge = async () => {
    if (!mergeBatch) return;
    await act(async () => {
      const records = await readHistory(apiClient, { batch: mergeBatch });
      const first = records[0];
      if (first) await undoHistory(apiClient, first.id);
    }, "Fusion annulée : chaque entrée a retrouvé sa valeur.");
  };

  return (
    <div className="journal-panel">
      <header className="journal-panel__head">
        <p className="journal-eyebrow">Catégorie</p>
        <h3>{category.name}</h3>
        <button type="button" onClick={onList}>
          Toutes les catégories
        </button>
      </header>
      {notice && (
        <p className="journal-notice" role="status">
          {notice}{" "}
          {mergeBatch && (
            <button type="button" onClick={() => void undoMerge()}>
              Annuler la fusion
            </button>
          )}
        </p>
      )}
      {error && <p role="alert">{error}</p>}
      {category.archived && (
        <p className="journal-notice">
          Catégorie archivée : elle n'est plus proposée aux nouveaux champs ; ses valeurs restent
          dans les entrées.
        </p>
      )}
      <span>
        <label>
          Nom
          <input
            value={name}
            maxLength={80}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && name.trim() && name.trim() !== category.name)
                void act(
                  () => changeCategory(apiClient, category.id, { name: name.trim() }),
                  `Catégorie renommée « ${name.trim()} ».`,
                );
            }}
          />
        </label>
        <button
          type="button"
          disabled={!name.trim() || name.trim() === category.name}
          onClick={() =>
            void act(
              () => changeCategory(apiClient, category.id, { name: name.trim() }),
              `Catégorie renommée « ${name.trim()} ».`,
            )
          }
        >
          Renommer
        </button>
      </span>
      <h4>Valeurs · {live.length}</h4>
      {live.length === 0 && <p>Aucune valeur : ajoute les tiennes.</p>}
      <ul className="journal-values">
        {live.map((v) => (
          <li key={v.id}>
            <span className={`journal-swatch journal-swatch--${v.color}`} aria-hidden="true" />
            <ValueLabel
              label={v.label}
              onSave={(next) =>
                act(
                  () => changeCategoryValue(apiClient, category.id, v.id, { label: next }),
                  `« ${v.label} » renommée « ${next} » : toutes ses entrées suivent.`,
                )
              }
            />
            <ColorChoice
              value={v.color}
              label={`Couleur de ${v.label}`}
              colors={overview.colors}
              onChange={(c) =>
                void act(
                  () => changeCategoryValue(apiClient, category.id, v.id, { color: c }),
                  null,
                )
              }
            />
            <select
              aria-label="Fusionner dans…"
              value=""
              disabled={live.length < 2}
              onChange={(e) =>
                e.target.value &&
                setMerging({ from: v.id, into: e.target.value, count: null, busy: false })
              }
            >
              <option value="">Fusionner…</option>
              {live
                .filter((o) => o.id !== v.id)
                .map((o) => (
                  <option key={o.id} value={o.id}>
                    {o.label}
                  </option>
                ))}
            </select>
            <button
              type="button"
              onClick={() =>
                void act(
                  () => changeCategoryValue(apiClient, category.id, v.id, { archived: true }),
                  `« ${v.label} » archivée : elle n'est plus proposée, ses entrées la gardent.`,
                )
              }
            >
              Archiver
            </button>
          </li>
        ))}
      </ul>
      {merging && (
        <div className="journal-confirm" role="alertdialog" aria-label="Fusion">
          <p>
            Fusionner « {labelOf(merging.from)} » dans « {labelOf(merging.into)} » ?{" "}
            {merging.count === null
              ? "Le code compte les entrées concernées…"
              : merging.count === 0
                ? "Aucune entrée ne porte cette valeur."
                : entriesPass(merging.count)}{" "}
            « {labelOf(merging.from)} » sera archivée. La fusion s'annule en un clic depuis
            l'historique.
          </p>
          <button type="button" disabled={merging.busy} onClick={() => void merge()}>
            {merging.busy ? "Fusion…" : "Fusionner"}
          </button>
          <button type="button" disabled={merging.busy} onClick={() => setMerging(null)}>
            Annuler
          </button>
        </div>
      )}
      {!category.archived && (
        <span>
          <input
            aria-label="Nouvelle valeur"
            value={label}
            maxLength={80}
            placeholder="Nouvelle valeur, puis Entrée"
            onChange={(e) => setLabel(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && label.trim()) {
                e.preventDefault();
                const l = label.trim();
                void act(
                  () => addCategoryValue(apiClient, category.id, l, color),
                  `Valeur « ${l} » ajoutée.`,
                ).then((ok) => ok && setLabel(""));
              }
            }}
          />
          <ColorChoice
            value={color}
            label="Couleur de la nouvelle valeur"
            colors={overview.colors}
            onChange={setColor}
          />
          <button
            type="button"
            disabled={!label.trim()}
            onClick={() => {
              const l = label.trim();
              void act(
                () => addCategoryValue(apiClient, category.id, l, color),
                `Valeur « ${l} » ajoutée.`,
              ).then((ok) => ok && setLabel(""));
            }}
          >
            Ajouter
          </button>
        </span>
      )}
      {archived.length > 0 && (
        <section>
          <h4>
            Valeurs archivées · {archived.length}{" "}
            <button type="button" onClick={() => setShowArchived((o) => !o)}>
              {showArchived ? "Masquer" : "Afficher"}
            </button>
          </h4>
          {showArchived && (
            <ul>
              {archived.map((v) => (
                <li key={v.id}>
                  {v.label} ·{" "}
                  {v.mergedInto
                    ? `fusionnée dans « ${labelOf(v.mergedInto) ?? "une valeur retirée"} »`
                    : "archivée"}
                  {!v.mergedInto && (
                    <button
                      type="button"
                      onClick={() =>
                        void act(
                          () =>
                            changeCategoryValue(apiClient, category.id, v.id, { archived: false }),
                          `« ${v.label} » est de nouveau proposée.`,
                        )
                      }
                    >
                      Désarchiver
                    </button>
                  )}
                </li>
              ))}
            </ul>
          )}
        </section>
      )}
      <HistoryList target={`category:${category.id}`} refresh={refresh} onUndone={onReload} />
      <footer className="journal-panel__foot">
        <button
          type="button"
          onClick={() =>
            void act(
              () => changeCategory(apiClient, category.id, { archived: !category.archived }),
              category.archived
                ? "Catégorie désarchivée."
                : "Catégorie archivée : ses valeurs restent dans les entrées.",
            )
          }
        >
          {category.archived ? "Désarchiver la catégorie" : "Archiver la catégorie"}
        </button>
      </footer>
    </div>
  );
}

function ValueLabel({
  label,
  onSave,
}: {
  label: string;
  onSave: (next: string) => Promise<boolean>;
}) {
  const [text, setText] = useState(label);
  useEffect(() => setText(label), [label]);
  const commit = () => {
    const next = text.trim();
    if (next && next !== label) void onSave(next);
    else setText(label);
  };
  return (
    <input
      aria-label={`Libellé de ${label}`}
      value={text}
      maxLength={80}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          commit();
        } else if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          setText(label);
        }
      }}
    />
  );
}
