import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { Sheet } from "../kit/Sheet";
import { listStrategies } from "../strategies";
import { useNarrow } from "../strategies/backtests/useNarrow";
import { AgentColumn } from "./agent/AgentColumn";
import { readAgentOpen, rememberAgentOpen } from "./agent/agentOpen";
import { BottomBar } from "./BottomBar";
import { ExportLink } from "./ExportLink";
import type { StrategyChoice } from "./editor/EntryEditor";
import type { Prefill } from "./editor/entryForm";
import { JournalOverlay, type Overlay } from "./editor/JournalOverlay";
import { readLastTemplateId, rememberLastTemplateId } from "./editor/journalMemory";
import { CategoryFilters } from "./filters/CategoryFilters";
import { FieldFilter } from "./filters/FieldFilter";
import { StrategyFilter } from "./filters/StrategyFilter";
import { ImportsPanel } from "./imports/ImportsPanel";
import { Calendar, CategoryColumns, Chronology, EntryTable, SummaryBlock } from "./JournalViews";
import {
  createSavedView,
  createStarters,
  deleteSavedView,
  deviceTimeZone,
  queryJournal,
  readJournal,
  restoreEntry,
  trashEntry,
  updateSavedView,
} from "./journalCalls";
import { counted, dayInput, dayKeyDate, dayKeyStart, readDecimalInput } from "./journalFigures";
import {
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  DEFAULT_VIEW,
  type JournalFilters,
  type JournalOverview,
  type ListedEntry,
  type QueryResult,
  type SavedView,
  type Sort,
  type ViewSpec,
} from "./journalRecords";
import { activeFilterCount, canonical, isComplete } from "./journalState";
import { StarterChoice } from "./StarterChoice";
import { SummaryLine } from "./SummaryLine";
import { TitleMenu } from "./TitleMenu";
import { TableBar } from "./table/TableBar";
import type { ColumnSettings } from "./table/tableColumns";
import { LEAVE_TEXT } from "./templates/TemplatesPanel";
import "./journal.css";

interface TrashNotice {
  entryId: string;
  title: string;
  state: "trashing" | "trashed" | "restoring";
  error: string | null;
}

/** The journal page: navigation, header, summary, the view, and the bottom bar. */
export default function JournalModule({ active, open }: ModuleProps) {
  const timeZone = useMemo(deviceTimeZone, []);
  const overviewRead = usePoll("journal-overview", {
    read: (s) => readJournal(apiClient, s),
    next: () => null,
    enabled: active,
  });
  const overview = overviewRead.value;
  const [view, setViewState] = useState<ViewSpec>(DEFAULT_VIEW);
  const [filters, setFilters] = useState<JournalFilters>(DEFAULT_FILTERS);
  const [sort, setSort] = useState<Sort>(DEFAULT_SORT);
  const [savedView, setSavedView] = useState<SavedView | null>(null);
  const [columns, setColumns] = useState<ColumnSettings>(null);
  const shownTemplate = useRef<string | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [trash, setTrash] = useState<TrashNotice | null>(null);
  const [filtersOpen, setFiltersOpen] = useState(false);
  const narrow = useNarrow();
  const [navOpen, setNavOpen] = useState(false);
  useEffect(() => {
    if (!navOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setNavOpen(false);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [navOpen]);
  const [overlay, setOverlay] = useState<Overlay | null>(null);
  const overlayDirty = useRef(false);
  const [lastTemplateId, setLastTemplateId] = useState<string | null>(readLastTemplateId);
  const [strategies, setStrategies] = useState<StrategyChoice[] | null>(null);
  const [importsOpen, setImportsOpen] = useState(false);
  const handled = useRef(0);
  const [agentOpen, setAgentOpenState] = useState<boolean>(() => readAgentOpen());
  const [quickOpen, setQuickOpen] = useState(false);
  const [review, setReview] = useState<{ conversation: string; seq: number } | null>(null);
  const setAgentOpen = useCallback((open: boolean) => {
    rememberAgentOpen(open);
    setAgentOpenState(open);
  }, []);
  // One overlay at a time: a dirty form is asked before another one takes its place.
  const openOverlay = useCallback((next: Overlay | null) => {
    if (overlayDirty.current && !window.confirm(LEAVE_TEXT)) return;
    overlayDirty.current = false;
    setOverlay(next);
  }, []);
  const openEntry = useCallback(
    (id: string) => openOverlay({ kind: "editor", request: { kind: "entry", id } }),
    [openOverlay],
  );
  useEffect(() => {
    if (!active) return;
    const controller = new AbortController();
    listStrategies(apiClient, controller.signal).then(setStrategies, () => {
      if (!controller.signal.aborted) setStrategies(null);
    });
    return () => controller.abort();
  }, [active]);
  // N opens a new entry, unless something is being typed or an overlay is open.
  useEffect(() => {
    if (!active || overlay) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "n" && e.key !== "N") return;
      if (e.ctrlKey || e.metaKey || e.altKey || e.repeat || e.defaultPrevented) return;
      if (!overview?.templates.some((x) => !x.archived && x.latest)) return;
      const t = e.target as HTMLElement | null;
      if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
      if (document.querySelector(".kit-dialog-layer")) return;
      e.preventDefault();
      openOverlay({ kind: "editor", request: { kind: "new" } });
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [active, overlay, openOverlay, overview]);

  const setView = useCallback((next: ViewSpec) => {
    setViewState(next);
    if (next.kind !== "table") setSort(DEFAULT_SORT);
    // Another template's table starts from its own columns.
    else if (next.templateId !== shownTemplate.current) setColumns(null);
    shownTemplate.current = next.kind === "table" ? next.templateId : null;
  }, []);
  const reload = useCallback(() => {
    setRefresh((n) => n + 1);
    void overviewRead.refresh();
  }, [overviewRead]);

  // Open requests: an entry, or a strategy whose entries the chronology then shows.
  useEffect(() => {
    if (!open || open.sequence === handled.current) return;
    handled.current = open.sequence;
    if (open.target.startsWith("entry:")) openEntry(open.target.slice(6));
    else if (open.target !== "") {
      setSavedView(null);
      setView(DEFAULT_VIEW);
      setFilters({ ...DEFAULT_FILTERS, strategies: [{ strategyId: open.target, version: null }] });
    }
  }, [open, setView, openEntry]);

  const request = useMemo(
    () => ({ view, filters, sort, offset: 0, limit: 100, timeZone }),
    [view, filters, sort, timeZone],
  );
  const key = `journal-query:${refresh}:${canonical(request)}`;
  const queryRead = usePoll(key, {
    read: (s) => queryJournal(apiClient, request, s),
    next: () => null,
    enabled: active && overview !== undefined && !overview.empty && isComplete(view),
  });
  const [arrivedMs, setArrivedMs] = useState<number | null>(null);
  useEffect(() => {
    if (queryRead.value) setArrivedMs(Date.now());
  }, [queryRead.value]);
  const result = queryRead.value;
  const askPage = useCallback(
    (page: number) =>
      queryJournal(apiClient, { ...request, offset: page * 100 }).then((r) => r.entries),
    [request],
  );

  const onTrash = useCallback(
    async (entry: ListedEntry) => {
      setTrash({ entryId: entry.id, title: entry.title, state: "trashing", error: null });
      try {
        await trashEntry(apiClient, entry.id);
        setTrash({ entryId: entry.id, title: entry.title, state: "trashed", error: null });
        reload();
      } catch (error) {
        setTrash({
          entryId: entry.id,
          title: entry.title,
          state: "trashed",
          error: errorText(error),
        });
      }
    },
    [reload],
  );
  const undoTrash = async () => {
    if (trash?.state !== "trashed" || trash.error) return;
    setTrash({ ...trash, state: "restoring" });
    try {
      await restoreEntry(apiClient, trash.entryId);
      setTrash(null);
      reload();
    } catch (error) {
      setTrash({ ...trash, state: "trashed", error: errorText(error) });
    }
  };

  if (!overview) {
    return (
      <div className="journal journal--loading">
        {overviewRead.error ? (
          <p role="alert">
            {errorText(overviewRead.error)}{" "}
            <button type="button" onClick={() => void overviewRead.refresh()}>
              Réessayer
            </button>
          </p>
        ) : (
          <p>Chargement du journal…</p>
        )}
      </div>
    );
  }
  if (overview.empty) {
    return (
      <div className="journal">
        <header className="journal-header">
          <h1>Ton journal</h1>
        </header>
        <StarterChoice
          overview={overview}
          onCreate={async (ids) => {
            await createStarters(apiClient, ids);
            reload();
          }}
        />
      </div>
    );
  }

  const usable = overview.templates.filter((t) => !t.archived && t.latest);
  const title = savedView
    ? savedView.name
    : view.kind === "chronological"
      ? "Chronologique"
      : view.kind === "calendar"
        ? "Calendrier"
        : view.kind === "category"
          ? `Par catégorie · ${overview.categories.find((c) => c.id === view.categoryId)?.name ?? ""}`.replace(
              / · $/,
              "",
            )
          : `Tableau · ${overview.templates.find((t) => t.id === view.templateId)?.name ?? ""}`.replace(
              / · $/,
              "",
            );
  const changed =
    savedView !== null &&
    canonical([savedView.view, savedView.filters, savedView.sort, savedView.columns]) !==
      canonical([view, filters, sort, columns]);
  const count = activeFilterCount(filters);
  const choose = (next: ViewSpec) => {
    setSavedView(null);
    setView(next);
  };

  return (
    <div className={agentOpen ? "journal journal--agent" : "journal"}>
      {narrow && !navOpen ? null : (
        <nav
          className={narrow ? "journal-nav journal-nav--folded" : "journal-nav"}
          aria-label="Vues et réglages du journal"
          // On narrow screens choosing anything folds the column again.
          onClickCapture={(e) => {
            if (narrow && (e.target as HTMLElement).closest("button")) setNavOpen(false);
          }}
        >
          <h2>Vues</h2>
          <button
            type="button"
            aria-current={!savedView && view.kind === "chronological"}
            onClick={() => choose(DEFAULT_VIEW)}
          >
            Chronologique
          </button>
          <button
            type="button"
            aria-current={!savedView && view.kind === "calendar"}
            onClick={() =>
              choose({
                ...DEFAULT_VIEW,
                kind: "calendar",
                calendar: view.calendar ?? { mode: "month", anchorMs: Date.now() },
              })
            }
          >
            Calendrier
          </button>
          <button
            type="button"
            disabled={overview.templates.length === 0}
            aria-current={!savedView && view.kind === "table"}
            onClick={() =>
              choose({
                ...DEFAULT_VIEW,
                kind: "table",
                templateId: view.templateId ?? usable[0]?.id ?? overview.templates[0]?.id ?? null,
              })
            }
          >
            Tableau
          </button>
          <h2>Par catégorie</h2>
          {overview.categories.filter((c) => !c.archived).length === 0 ? (
            <p>Aucune catégorie pour l'instant.</p>
          ) : (
            overview.categories
              .filter((c) => !c.archived)
              .map((c) => (
                <button
                  key={c.id}
                  type="button"
                  aria-current={!savedView && view.categoryId === c.id}
                  onClick={() => choose({ ...DEFAULT_VIEW, kind: "category", categoryId: c.id })}
                >
                  {c.name}
                </button>
              ))
          )}
          <h2>Vues enregistrées</h2>
          {overview.savedViews.length === 0 ? (
            <p>Enregistre une vue depuis son titre ▾.</p>
          ) : (
            overview.savedViews.map((v) => (
              <button
                key={v.id}
                type="button"
                aria-current={savedView?.id === v.id}
                onClick={() => {
                  setSavedView(v);
                  setView(v.view);
                  setFilters(v.filters);
                  setSort(v.sort);
                  setColumns(v.columns);
                }}
              >
                {v.name}
              </button>
            ))
          )}
          <h2>Modèles</h2>
          {overview.templates
            .filter((t) => !t.archived)
            .map((t) => (
              <button
                key={t.id}
                type="button"
                className="journal-nav__template"
                onClick={() => openOverlay({ kind: "templates", start: t.id })}
              >
                {t.name} v{t.latestVersion}
              </button>
            ))}
          <p className="journal-nav__links">
            <button type="button" onClick={() => openOverlay({ kind: "templates", start: null })}>
              Modèles
            </button>
            <button type="button" onClick={() => openOverlay({ kind: "categories", start: null })}>
              Catégories
            </button>
            <button type="button" onClick={() => openOverlay({ kind: "trash" })}>
              Corbeille{overview.counts.trash > 0 ? ` (${overview.counts.trash})` : ""}
            </button>
            <button type="button" onClick={() => openOverlay({ kind: "settings" })}>
              Réglages
            </button>
            <button type="button" onClick={() => setImportsOpen(true)}>
              Imports
            </button>
            <ExportLink timeZone={timeZone} />
          </p>
        </nav>
      )}
      <main className="journal-centre">
        <header className="journal-header">
          {narrow && (
            <button type="button" aria-expanded={navOpen} onClick={() => setNavOpen((o) => !o)}>
              Vues
            </button>
          )}
          <TitleMenu
            title={title + (changed ? " · modifiée" : "")}
            openName={savedView?.name ?? null}
            changed={changed}
            onSave={async (name) => {
              const made = await createSavedView(apiClient, {
                name,
                view,
                filters,
                columns,
                sort,
              });
              setSavedView(made);
              reload();
            }}
            onUpdate={async () => {
              if (!savedView) return;
              const draft = { name: savedView.name, view, filters, columns, sort };
              setSavedView(await updateSavedView(apiClient, savedView.id, draft));
              reload();
            }}
            onRename={async (name) => {
              if (!savedView) return;
              const { view: v, filters: f, columns: c, sort: o } = savedView;
              const draft = { name, view: v, filters: f, columns: c, sort: o };
              setSavedView(await updateSavedView(apiClient, savedView.id, draft));
              reload();
            }}
            onDelete={async () => {
              if (!savedView) return;
              await deleteSavedView(apiClient, savedView.id);
              setSavedView(null);
              reload();
            }}
            full={overview.savedViews.length >= (overview.limits.maxSavedViews ?? 100)}
          />
          <SearchField
            value={filters.text}
            max={overview.limits.maxSearchChars ?? 200}
            onChange={(text) => setFilters((f) => ({ ...f, text }))}
          />
          <button
            type="button"
            aria-expanded={filtersOpen}
            onClick={() => setFiltersOpen((o) => !o)}
          >
            {count > 0 ? `Filtres (${count})` : "Filtres"}
          </button>
          {!agentOpen && (
            <button type="button" onClick={() => setAgentOpen(true)}>
              Agent
            </button>
          )}
        </header>
        <SummaryLine
          summary={result?.summary ?? null}
          arrivedMs={arrivedMs}
          error={queryRead.error ? errorText(queryRead.error) : null}
          onRetry={() => void queryRead.refresh()}
        />
        {trash && (
          <div className="journal-notice" role="status">
            {trash.error
              ? trash.error
              : trash.state === "trashing"
                ? `Mise à la corbeille de « ${trash.title} »…`
                : trash.state === "restoring"
                  ? `Restauration de « ${trash.title} »…`
                  : `« ${trash.title} » est à la corbeille, restaurable pendant ${counted(overview.limits.trashDays ?? 30, "jour")}.`}
            {trash.state === "trashed" && !trash.error && (
              <button type="button" onClick={() => void undoTrash()}>
                Annuler
              </button>
            )}
            <button type="button" onClick={() => setTrash(null)}>
              Fermer
            </button>
          </div>
        )}
        {filtersOpen && (
          <FilterPanel
            overview={overview}
            filters={filters}
            onChange={setFilters}
            count={count}
            strategies={strategies}
            narrow={narrow}
            onClose={() => setFiltersOpen(false)}
          />
        )}
        {overlay && (
          <JournalOverlay
            overlay={overlay}
            overview={overview}
            timeZone={timeZone}
            refresh={refresh}
            lastTemplateId={lastTemplateId}
            strategies={strategies}
            onReload={reload}
            onClose={() => {
              overlayDirty.current = false;
              setOverlay(null);
            }}
            onOpen={openOverlay}
            onOpenImports={() => {
              if (overlayDirty.current && !window.confirm(LEAVE_TEXT)) return;
              overlayDirty.current = false;
              setOverlay(null);
              setImportsOpen(true);
            }}
            onTemplateUsed={(id) => {
              rememberLastTemplateId(id);
              setLastTemplateId(id);
            }}
            onDirty={(d) => {
              overlayDirty.current = d;
            }}
            isDirty={() => overlayDirty.current}
            onStartReview={(entryId) => {
              overlayDirty.current = false;
              setOverlay(null);
              setAgentOpen(true);
              setReview((r) => ({
                conversation: `entry-${entryId.slice(3)}`,
                seq: (r?.seq ?? 0) + 1,
              }));
            }}
          />
        )}
        {view.kind === "table" && (
          <TableBar
            templates={overview.templates}
            templateId={view.templateId}
            columns={columns}
            onTemplate={(id) => {
              setSavedView(null);
              setView({ ...view, templateId: id });
            }}
            onColumns={setColumns}
          />
        )}
        {result && result.total === 0 && overview.counts.entries === 0 && view.kind !== "table" ? (
          <div className="journal-empty">
            <p>Aucune entrée pour l'instant.</p>
            <p>Écris la première : un trade, une revue, une idée.</p>
            {usable.length > 0 && (
              <button
                type="button"
                className="journal-primary"
                onClick={() => openOverlay({ kind: "editor", request: { kind: "new" } })}
              >
                + Nouvelle entrée
              </button>
            )}
          </div>
        ) : result && result.total === 0 ? (
          count > 0 || filters.text !== "" ? (
            <div className="journal-empty">
              <p>Aucune entrée ne correspond à ces filtres.</p>
              <button type="button" onClick={() => setFilters(DEFAULT_FILTERS)}>
                Effacer les filtres et la recherche
              </button>
            </div>
          ) : (
            <p className="journal-empty">
              {view.kind === "table"
                ? `Aucune entrée du modèle ${overview.templates.find((t) => t.id === view.templateId)?.name ?? ""}.`
                : "Aucune entrée dans cette vue."}
            </p>
          )
        ) : result ? (
          <ShownView
            overview={overview}
            view={view}
            filters={filters}
            sort={sort}
            timeZone={timeZone}
            result={result}
            askPage={askPage}
            onView={setView}
            onFilters={setFilters}
            onSort={(k) =>
              setSort((s) => ({ key: k, dir: s.key === k && s.dir === "desc" ? "asc" : "desc" }))
            }
            onOpen={openEntry}
            onTrash={onTrash}
            columns={columns}
          />
        ) : null}
        <BottomBar
          usable={usable}
          overlayOpen={overlay !== null}
          onQuick={() => setQuickOpen(true)}
          onNew={(templateId) =>
            openOverlay({ kind: "editor", request: { kind: "new", templateId } })
          }
        />
      </main>
      {importsOpen && (
        <ImportsPanel
          overview={overview}
          refresh={refresh}
          timeZone={timeZone}
          onClose={() => setImportsOpen(false)}
          onReload={reload}
          onShowImported={() => {
            setSavedView(null);
            setView(DEFAULT_VIEW);
            setFilters({ ...DEFAULT_FILTERS, sources: ["file_import"] });
            setImportsOpen(false);
          }}
        />
      )}
      {(agentOpen || quickOpen) && (
        <AgentColumn
          active={active}
          overview={overview}
          view={view}
          filters={filters}
          timeZone={timeZone}
          described={result?.scope ?? null}
          request={review}
          refresh={refresh}
          quickOpen={quickOpen}
          onQuick={setQuickOpen}
          onFold={() => setAgentOpen(false)}
          onOpenPrefill={(o) =>
            openOverlay({
              kind: "editor",
              request: {
                kind: "new",
                templateId: o.templateId,
                eventMs: o.eventMs,
                prefill: {
                  values: o.values as Prefill["values"],
                  toConfirm: o.toConfirm,
                  missing: o.missing,
                  proposalId: o.proposalId,
                  tags: o.tags,
                  attachments: o.attachments,
                },
              },
            })
          }
          onOpenEntry={openEntry}
          onNewEntry={() => openOverlay({ kind: "editor", request: { kind: "new" } })}
          onReload={reload}
          onShowView={(v, f) => {
            setSavedView(null);
            setView(v);
            setFilters(f);
          }}
          drawerOpen={overlay !== null}
        />
      )}
    </div>
  );
}

function ShownView(props: {
  overview: JournalOverview;
  view: ViewSpec;
  filters: JournalFilters;
  sort: Sort;
  timeZone: string;
  result: QueryResult;
  askPage: (page: number) => Promise<ListedEntry[]>;
  onView: (v: ViewSpec) => void;
  onFilters: (f: JournalFilters) => void;
  onSort: (key: string) => void;
  onOpen: (id: string) => void;
  onTrash: (e: ListedEntry) => void;
  columns: ColumnSettings;
}) {
  const { overview, view, filters, result } = props;
  if (view.kind === "calendar")
    return (
      <Calendar
        view={view}
        result={result}
        onView={props.onView}
        dayPanel={(day, close) => (
          <DayPanel
            day={day}
            overview={overview}
            filters={filters}
            timeZone={props.timeZone}
            close={close}
            onOpen={props.onOpen}
            onTrash={props.onTrash}
            onShowAll={(narrowed) => {
              props.onFilters(narrowed);
              props.onView(DEFAULT_VIEW);
            }}
          />
        )}
      />
    );
  if (view.kind === "category") {
    const category = overview.categories.find((c) => c.id === view.categoryId);
    return (
      <CategoryColumns
        name={category?.name ?? ""}
        result={result}
        onShow={(valueId) => {
          props.onFilters({
            ...filters,
            categories: [
              ...filters.categories.filter((c) => c.categoryId !== view.categoryId),
              { categoryId: view.categoryId ?? "", valueIds: [valueId] },
            ],
          });
          props.onView(DEFAULT_VIEW);
        }}
      />
    );
  }
  if (view.kind === "table")
    return <EntryTable {...props} sortKey={props.sort.key} sortDir={props.sort.dir} />;
  return <Chronology {...props} />;
}

function DayPanel({
  day,
  overview,
  filters,
  timeZone,
  close,
  onOpen,
  onTrash,
  onShowAll,
}: {
  day: string;
  overview: JournalOverview;
  filters: JournalFilters;
  timeZone: string;
  close: () => void;
  onOpen: (id: string) => void;
  onTrash: (e: ListedEntry) => void;
  onShowAll: (f: JournalFilters) => void;
}) {
  const start = dayKeyStart(day);
  const end = dayKeyDate(day, 1).getTime();
  const narrowed = {
    ...filters,
    fromMs: Math.max(start, filters.fromMs ?? start),
    toMs: Math.min(end, filters.toMs ?? end),
  };
  const read = usePoll(`journal-day:${canonical(narrowed)}`, {
    read: (s) =>
      queryJournal(
        apiClient,
        {
          view: DEFAULT_VIEW,
          filters: narrowed,
          sort: DEFAULT_SORT,
          offset: 0,
          limit: 100,
          timeZone,
        },
        s,
      ),
    next: () => null,
  });
  const r = read.value;
  return (
    <section className="journal-day-panel" aria-label={day}>
      <h3>
        {new Intl.DateTimeFormat("fr-FR", {
          weekday: "long",
          day: "numeric",
          month: "long",
          year: "numeric",
        })
          .format(new Date(start))
          .replace(/^./, (c) => c.toUpperCase())}
      </h3>
      {read.error ? <p role="alert">{errorText(read.error)}</p> : null}
      {r && (
        <>
          <SummaryBlock summary={r.summary} arrivedMs={null} />
          {r.entries.map((e) => (
            <EntryCardRow
              key={e.id}
              entry={e}
              overview={overview}
              onOpen={onOpen}
              onTrash={onTrash}
            />
          ))}
          {r.total > r.entries.length && (
            <p>
              Et {counted(r.total - r.entries.length, "autre entrée", "autres entrées")} : la vue
              chronologique les montre toutes.
            </p>
          )}
        </>
      )}
      <button type="button" onClick={() => onShowAll(narrowed)}>
        Voir dans la vue chronologique
      </button>
      <button type="button" onClick={close}>
        Fermer
      </button>
    </section>
  );
}

import { EntryCard } from "./EntryCard";

function EntryCardRow({
  entry,
  overview,
  onOpen,
  onTrash,
}: {
  entry: ListedEntry;
  overview: JournalOverview;
  onOpen: (id: string) => void;
  onTrash: (e: ListedEntry) => void;
}) {
  return (
    <EntryCard
      entry={entry}
      template={overview.templates.find((t) => t.id === entry.templateId)}
      withDate={false}
      onOpen={onOpen}
      onTrash={onTrash}
    />
  );
}

function SearchField({
  value,
  max,
  onChange,
}: {
  value: string;
  max: number;
  onChange: (v: string) => void;
}) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  useEffect(() => {
    if (text === value) return;
    const timer = setTimeout(() => onChange(text), 300);
    return () => clearTimeout(timer);
  }, [text, value, onChange]);
  return (
    <input
      type="search"
      aria-label="Rechercher"
      placeholder="Rechercher"
      maxLength={max}
      value={text}
      onChange={(e) => setText(e.target.value)}
    />
  );
}

function FilterPanel({
  overview,
  filters,
  onChange,
  count,
  strategies,
  narrow,
  onClose,
}: {
  overview: JournalOverview;
  filters: JournalFilters;
  onChange: (f: JournalFilters) => void;
  count: number;
  strategies: StrategyChoice[] | null;
  narrow: boolean;
  onClose: () => void;
}) {
  const results = [
    [null, "Tous"],
    ["win", "Gagnants"],
    ["loss", "Perdants"],
    ["breakeven", "Neutres"],
    ["no_r", "Sans R"],
  ] as const;
  const bound = (key: "rMin" | "rMax", text: string) =>
    onChange({ ...filters, [key]: readDecimalInput(text) });
  const head = `Filtres${count > 0 ? ` · ${count}` : ""}`;
  const clear = (
    <button type="button" onClick={() => onChange({ ...DEFAULT_FILTERS, text: filters.text })}>
      Effacer les filtres
    </button>
  );
  const groups = (
    <>
      <fieldset>
        <legend>Période</legend>
        <label>
          Du
          <input
            type="date"
            value={filters.fromMs === null ? "" : dayInput(filters.fromMs)}
            onChange={(e) =>
              onChange({ ...filters, fromMs: e.target.value ? dayKeyStart(e.target.value) : null })
            }
          />
        </label>
        <label>
          Au
          <input
            type="date"
            value={filters.toMs === null ? "" : dayInput(filters.toMs - 1)}
            onChange={(e) =>
              onChange({
                ...filters,
                toMs: e.target.value ? dayKeyDate(e.target.value, 1).getTime() : null,
              })
            }
          />
        </label>
      </fieldset>
      <fieldset>
        <legend>Résultat</legend>
        {results.map(([id, label]) => (
          <label key={label}>
            <input
              type="radio"
              name="journal-result"
              checked={filters.result === id}
              onChange={() => onChange({ ...filters, result: id })}
            />
            {label}
          </label>
        ))}
        <label>
          R min
          <input
            placeholder="−1"
            defaultValue=""
            onBlur={(e) => bound("rMin", e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && bound("rMin", e.currentTarget.value)}
          />
        </label>
        <label>
          R max
          <input
            placeholder="3"
            defaultValue=""
            onBlur={(e) => bound("rMax", e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && bound("rMax", e.currentTarget.value)}
          />
        </label>
      </fieldset>
      {overview.templates.length > 0 && (
        <fieldset>
          <legend>Modèles</legend>
          {overview.templates.map((t) => {
            const checked = filters.templateIds.includes(t.id);
            return (
              <label key={t.id}>
                <input
                  type="checkbox"
                  checked={checked}
                  onChange={() =>
                    onChange({
                      ...filters,
                      templateIds: checked
                        ? filters.templateIds.filter((id) => id !== t.id)
                        : [...filters.templateIds, t.id],
                    })
                  }
                />
                {t.name}
              </label>
            );
          })}
        </fieldset>
      )}
      <fieldset>
        <legend>Statut</legend>
        {(["draft", "saved"] as const).map((s) => {
          const checked = filters.statuses.includes(s);
          return (
            <label key={s}>
              <input
                type="checkbox"
                checked={checked}
                disabled={checked && filters.statuses.length === 1}
                onChange={() =>
                  onChange({
                    ...filters,
                    statuses: checked
                      ? filters.statuses.filter((x) => x !== s)
                      : [...filters.statuses, s],
                  })
                }
              />
              {s === "draft" ? "Brouillons" : "Enregistrées"}
            </label>
          );
        })}
      </fieldset>
      <fieldset>
        <legend>Source</legend>
        {overview.sources.map((src) => {
          const checked = filters.sources.includes(src.id);
          return (
            <label key={src.id}>
              <input
                type="checkbox"
                checked={checked}
                onChange={() =>
                  onChange({
                    ...filters,
                    sources: checked
                      ? filters.sources.filter((x) => x !== src.id)
                      : [...filters.sources, src.id],
                  })
                }
              />
              {src.label.charAt(0).toUpperCase() + src.label.slice(1)}
            </label>
          );
        })}
      </fieldset>
      <TagFilter filters={filters} onChange={onChange} />
      <CategoryFilters categories={overview.categories} filters={filters} onChange={onChange} />
      <StrategyFilter strategies={strategies} filters={filters} onChange={onChange} />
      <FieldFilter templates={overview.templates} filters={filters} onChange={onChange} />
    </>
  );
  // Up to 760 px wide the panel is a modal sheet over the page.
  if (narrow)
    return (
      <Sheet title={head} onClose={onClose} footer={clear}>
        <section className="journal-filters journal-filters--sheet" aria-label="Filtres de la vue">
          {groups}
        </section>
      </Sheet>
    );
  return (
    <section
      className="journal-filters"
      aria-label="Filtres de la vue"
      onKeyDown={(e) => e.key === "Escape" && onClose()}
    >
      <h2>{head}</h2>
      {clear}
      <button type="button" aria-label="Fermer les filtres" onClick={onClose}>
        ×
      </button>
      {groups}
    </section>
  );
}

function TagFilter({
  filters,
  onChange,
}: {
  filters: JournalFilters;
  onChange: (f: JournalFilters) => void;
}) {
  const [text, setText] = useState("");
  const add = () => {
    const tag = text.trim().replace(/^#/, "").trim();
    setText("");
    if (tag === "" || filters.tags.some((t) => t.toLowerCase() === tag.toLowerCase())) return;
    onChange({ ...filters, tags: [...filters.tags, tag] });
  };
  return (
    <fieldset>
      <legend>Étiquettes</legend>
      <p>Les entrées qui les ont toutes.</p>
      <input
        aria-label="Étiquette"
        maxLength={40}
        placeholder="hésitation"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            add();
          }
        }}
      />
      <button type="button" onClick={add}>
        Ajouter
      </button>
      {filters.tags.map((t) => (
        <span key={t} className="journal-pill">
          #{t}
          <button
            type="button"
            aria-label={`Retirer #${t}`}
            onClick={() => onChange({ ...filters, tags: filters.tags.filter((x) => x !== t) })}
          >
            ×
          </button>
        </span>
      ))}
    </fieldset>
  );
}
