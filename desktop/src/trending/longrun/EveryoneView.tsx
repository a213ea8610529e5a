import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { errorText } from "../../foundation/errorText";
import type { Navigate } from "../../foundation/frame/navigation";
import { apiClient } from "../../foundation/service";
import { FoldableSection } from "../../kit/FoldableSection";
import { compactDollars } from "../../kit/formats/numberFormats";
import { Notice } from "../../kit/Notice";
import { isPhoneShell } from "../../kit/phoneShell";
import { SkeletonTable } from "../../kit/Skeleton";
import { AnswerGuard } from "../answerGuard";
import { PhoneCell } from "../PhoneCell";
import { TraderSheet } from "../TraderSheet";
import {
  abbreviatedAddress,
  dateText,
  dateTimeText,
  drawdown,
  elided,
  traderTitle,
} from "../traderFormats";
import { traderNames } from "../traderNames";
import type { CopyWallet, TraderSource } from "../traderRecords";
import {
  afterReads,
  DEFAULT_EVERYONE_SORT,
  defaultEveryoneFilters,
  type EveryoneFilters,
  type EveryoneSort,
  type EveryoneSortKey,
  everyoneCount,
  everyoneFilterParts,
  filterEveryone,
  markAsked,
  readBatch,
  readCell,
  settleMarks,
  sortEveryone,
} from "./everyoneList";
import { DEFAULT_DISCLAIMER, MoreButton, NumberField, PAGE, SourceControl } from "./listControls";
import {
  EVERYONE_KEY,
  type EveryoneSettings,
  everyoneOf,
  loadStored,
  readEveryoneSettings,
  store,
} from "./listSettings";
import { queueReads, readEveryone, readEveryoneReads, readTodaysList } from "./longRunCalls";
import { monthlyRegularity } from "./longRunList";
import type { EveryoneList, EveryoneTrader, LongRunRead } from "./longRunRecords";
import { PlatformSheet } from "./PlatformSheet";
import { everyoneCell } from "./phoneCells";
import { counted, platformWords, wordsOf } from "./platformWords";
import { formatFigure, publishedColumns, UNPUBLISHED } from "./publishedColumns";

const LIST_HELP =
  "Une requête par page de la liste, une par seconde au plus : quelques secondes pour OKX, deux minutes pour Bitget, neuf pour Binance.";

function todayUtc(): string {
  return new Date().toISOString().slice(0, 10);
}

export function EveryoneView({ wallet, navigate }: { wallet: CopyWallet; navigate: Navigate }) {
  const [settings, setSettings] = useState<EveryoneSettings>(() =>
    readEveryoneSettings(loadStored(EVERYONE_KEY)),
  );
  const source = settings.source;
  const { sort, filters } = everyoneOf(settings, source);
  const put = (next: EveryoneSettings) => {
    setSettings(next);
    store(EVERYONE_KEY, next);
  };
  const setOwn = (change: { sort?: EveryoneSort; filters?: EveryoneFilters }) => {
    put({
      ...settings,
      bySource: { ...settings.bySource, [source]: { sort, filters, ...change } },
    });
    setPages(1);
  };
  const [list, setList] = useState<EveryoneList | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [reload, setReload] = useState(0);
  const [pages, setPages] = useState(1);
  const [selected, setSelected] = useState<string | null>(null);
  // Closing a sheet gives the focus back to the row it was opened from.
  const closeSheet = () => {
    const id = selected;
    setSelected(null);
    window.setTimeout(
      () => document.querySelector<HTMLElement>(`.longrun [data-address="${id}"]`)?.focus(),
      0,
    );
  };
  const [marks, setMarks] = useState<ReadonlyMap<string, number>>(new Map());
  const [listAsking, setListAsking] = useState(false);
  const [foldChoice, setFoldChoice] = useState<boolean | null>(null);
  const guard = useRef(new AnswerGuard(source));
  useSyncExternalStore(traderNames.subscribe, traderNames.snapshot);

  // The whole list, on entry and when the source or the reload counter changes; an answer for an
  // earlier source is dropped.
  // biome-ignore lint/correctness/useExhaustiveDependencies: `reload` reads again
  useEffect(() => {
    guard.current.change(source);
    const request = guard.current.begin();
    readEveryone(apiClient, source, request.signal)
      .then((l) => {
        if (!request.current()) return;
        setList(l);
        setError(null);
        setMarks((m) => settleMarks(m, l.reads, l.asked));
      })
      .catch((e: unknown) => {
        if (request.current()) setError(errorText(e));
      });
  }, [source, reload]);
  useEffect(() => () => guard.current.abortAll(), []);

  // The reads, on a timer re-armed after each update of the held list.
  useEffect(() => {
    if (!list || list.source !== source) return;
    const busy = list.asked.pending > 0 || list.asked.listing;
    const timer = window.setTimeout(
      () => {
        const request = guard.current.begin();
        readEveryoneReads(apiClient, source, request.signal)
          .then((answer) => {
            if (!request.current()) return;
            if (afterReads(list.asked.listing, answer.asked) === "reload") {
              setReload((n) => n + 1);
              return;
            }
            // Merged into the list held now, which may be newer than the one this timer saw.
            setList((l) =>
              l && l.source === source ? { ...l, reads: answer.reads, asked: answer.asked } : l,
            );
            setMarks((m) => settleMarks(m, answer.reads, answer.asked));
          })
          .catch(() => {
            // A failure re-arms the timer.
            if (request.current()) setList((l) => (l ? { ...l } : l));
          });
      },
      busy ? 5000 : 60000,
    );
    return () => window.clearTimeout(timer);
  }, [list, source]);

  const changeSource = (s: TraderSource) => {
    put({ ...settings, source: s });
    setList(null);
    setError(null);
    setActionError(null);
    setSelected(null);
    setMarks(new Map());
    setPages(1);
    setFoldChoice(null);
  };

  const privateName = useCallback((id: string) => traderNames.lookup(source, id), [source]);
  const held = list && list.source === source ? list : null;
  const shown = useMemo(
    () =>
      held
        ? sortEveryone(
            filterEveryone(held.rows, held.reads, filters, source, privateName),
            sort,
            held.reads,
          )
        : [],
    [held, filters, sort, source, privateName],
  );
  const batch = held ? readBatch(shown, held.reads, marks, source) : null;

  async function ask(ids: readonly string[]) {
    if (!held) return;
    const request = guard.current.begin();
    setActionError(null);
    try {
      const asked = await queueReads(apiClient, source, ids, request.signal);
      if (!request.current()) return;
      setMarks((m) => markAsked(m, ids, asked));
      setList((l) => (l && l.source === source ? { ...l, asked } : l));
    } catch (e) {
      if (request.current()) setActionError(errorText(e));
    }
  }
  async function askList() {
    const request = guard.current.begin();
    setListAsking(true);
    setActionError(null);
    try {
      const asked = await readTodaysList(apiClient, source, request.signal);
      if (request.current()) setList((l) => (l && l.source === source ? { ...l, asked } : l));
    } catch (e) {
      if (request.current()) setActionError(errorText(e));
    } finally {
      if (request.current()) setListAsking(false);
    }
  }

  const words = wordsOf(source);
  const p = platformWords(source);
  const columns = held ? publishedColumns(source, held.columns) : [];
  const sortOptions: { key: EveryoneSortKey; label: string }[] = [
    { key: "value", label: words.valueLabel },
    ...columns.map((c) => ({ key: `figure:${c.key}` as EveryoneSortKey, label: c.label })),
    { key: "months", label: "Mois positifs (lus)" },
    { key: "drawdown", label: "Drawdown max (lus)" },
  ];
  const rows = shown.slice(0, pages * PAGE);
  const defaults = defaultEveryoneFilters(source);
  const filterParts = everyoneFilterParts(filters, source);
  const selectedTrader = held && selected ? held.rows.find((t) => t.id === selected) : undefined;
  const foldOpen = !!held && (held.asked.listing || held.rows.length === 0);

  return (
    <div className="longrun">
      <div className="trending__controls">
        <SourceControl value={source} onChange={changeSource} />
        <label>
          Chercher
          <input
            type="search"
            value={filters.search}
            maxLength={200}
            placeholder="Adresse, code ou nom"
            onChange={(e) => setOwn({ filters: { ...filters, search: e.target.value } })}
          />
        </label>
        <label>
          Trier par
          <select
            value={sort.key}
            onChange={(e) =>
              setOwn({ sort: { key: e.target.value as EveryoneSortKey, direction: "desc" } })
            }
          >
            {sortOptions.map((o) => (
              <option key={o.key} value={o.key}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          onClick={() =>
            setOwn({ sort: { ...sort, direction: sort.direction === "desc" ? "asc" : "desc" } })
          }
        >
          Ordre {sort.direction === "desc" ? "↓" : "↑"}
        </button>
      </div>
      <FoldableSection
        title="Filtres"
        meta={filterParts.length ? `${filterParts.join(" · ")} (${filterParts.length})` : "aucun"}
        defaultOpen={false}
        level={3}
      >
        <div className="longrun-filters">
          {source === "hyperliquid" ? (
            <label>
              <input
                type="checkbox"
                checked={filters.activeOnly}
                onChange={(e) => setOwn({ filters: { ...filters, activeOnly: e.target.checked } })}
              />
              Actifs sur 30 jours
            </label>
          ) : null}
          <label
            title={
              source === "hyperliquid"
                ? "Actifs sur 30 jours et au PnL positif depuis l'ouverture : ceux du crible « Dans la durée »."
                : "Au PnL positif sur la période de la liste."
            }
          >
            <input
              type="checkbox"
              checked={filters.gainedOnly}
              onChange={(e) => setOwn({ filters: { ...filters, gainedOnly: e.target.checked } })}
            />
            Gagnants seulement
          </label>
          <NumberField
            label={`${words.valueLabel} ≥`}
            unit="$"
            value={filters.minValue}
            onChange={(v) => setOwn({ filters: { ...filters, minValue: v } })}
          />
          <label>
            Lecture dans la durée
            <select
              value={filters.read}
              onChange={(e) =>
                setOwn({ filters: { ...filters, read: e.target.value as EveryoneFilters["read"] } })
              }
            >
              <option value="all">Tous</option>
              <option value="read">Lus</option>
              <option value="unread">Non lus</option>
            </select>
          </label>
          <button
            type="button"
            onClick={() => setOwn({ filters: defaults, sort: DEFAULT_EVERYONE_SORT })}
          >
            Réinitialiser
          </button>
        </div>
      </FoldableSection>
      {!held ? (
        error ? (
          <Notice tone="error">{error}</Notice>
        ) : (
          <div>
            <p>Lecture de la liste…</p>
            <SkeletonTable rows={6} />
          </div>
        )
      ) : (
        <>
          {error ? (
            <Notice tone="warn">
              Mise à jour impossible : {error} La liste affichée est la dernière reçue.
            </Notice>
          ) : null}
          <p className="trending-sources">
            Données publiques {elided(held.sourceLabel)} ·{" "}
            {held.listedAt === null
              ? "liste complète pas encore lue"
              : `${p ? "liste lue" : "classement capturé"} le ${dateTimeText(held.listedAt)} · ${counted(held.rows.length, words.unit, words.units)}`}
          </p>
          <FoldableSection
            title="Données et lecture"
            open={foldChoice ?? foldOpen}
            onToggle={setFoldChoice}
            level={3}
          >
            <p>
              Rien n'est analysé tant que tu ne le demandes pas : « Lire » mesure un {words.unit}{" "}
              dans la durée en quelques secondes ; sa fiche lit en plus ses exécutions.
            </p>
            {p && (held.day === null || held.day < todayUtc() || held.asked.listing) ? (
              <div className="longrun-screen" title={LIST_HELP}>
                {held.asked.listing ? (
                  <p>Lecture de la liste complète {elided(p.label)} : une page par seconde…</p>
                ) : (
                  <>
                    <p>
                      {held.day === null
                        ? `La liste complète ${elided(p.label)} n'est pas encore lue.`
                        : `Liste du ${held.day} : celle d'aujourd'hui n'est pas encore lue.`}
                    </p>
                    <button type="button" disabled={listAsking} onClick={() => void askList()}>
                      Lire la liste {elided(p.label)} d'aujourd'hui
                    </button>
                  </>
                )}
              </div>
            ) : null}
          </FoldableSection>
          {actionError ? <Notice tone="error">{actionError}</Notice> : null}
          <p className="trending__count">
            {everyoneCount(shown.length, held.rows.length, held.reads.size, source)}
          </p>
          {held.asked.pending > 0 ? (
            <p className="trending__count" aria-live="polite">
              Lecture dans la durée : {counted(held.asked.pending, words.unit, words.units)} en file
              {held.asked.current
                ? ` · en cours : ${source === "hyperliquid" ? abbreviatedAddress(held.asked.current) : held.asked.current}`
                : ""}
            </p>
          ) : null}
          {batch ? (
            <button type="button" title={batch.help} onClick={() => void ask(batch.ids)}>
              {batch.label}
            </button>
          ) : null}
          {held.rows.length > 0 && shown.length === 0 ? (
            <div className="trending__empty">
              <p>Aucun {words.unit} ne passe tes filtres</p>
              <p>Élargis-les, ou reviens à ceux par défaut.</p>
              <button type="button" onClick={() => setOwn({ filters: defaults })}>
                Revenir aux filtres par défaut
              </button>
            </div>
          ) : null}
          <div className="trending__body">
            <div className="trending__scroller longrun__scroller">
              {isPhoneShell() ? (
                <ul className="trending-cells" aria-label="Tous les traders">
                  {rows.map((t) => {
                    const privateName = traderNames.lookup(source, t.id);
                    const who =
                      source === "hyperliquid"
                        ? traderTitle(t.id, t.name, privateName)
                        : privateName
                          ? { title: privateName, second: t.name ? `${t.name} · ${t.id}` : t.id }
                          : { title: t.name ?? t.id, second: t.name ? t.id : null };
                    const read = held.reads.get(t.id);
                    const c = everyoneCell(
                      t,
                      read,
                      sort,
                      words.valueLabel,
                      (key) => columns.find((k) => k.key === key)?.label ?? key,
                      (key, v) => {
                        const col = columns.find((k) => k.key === key);
                        return col ? formatFigure(col.format, v) : String(v);
                      },
                    );
                    return (
                      <li key={t.id}>
                        <PhoneCell
                          address={t.id}
                          title={who.title}
                          second={who.second}
                          main={c.main}
                          facts={c.facts}
                          note={c.note}
                          selected={selected === t.id}
                          onOpen={setSelected}
                          side={
                            <ReadState
                              cell={readCell(t.id, held.reads, marks, held.asked)}
                              title={who.title}
                              id={t.id}
                              onRead={(id) => void ask([id])}
                            />
                          }
                        />
                      </li>
                    );
                  })}
                </ul>
              ) : (
                <table className="trending__table" aria-label="Tous les traders">
                  <thead>
                    <tr>
                      <th
                        scope="col"
                        title="Adresse ou identifiant public, et le nom choisi par le trader s'il en a un."
                      >
                        Trader
                      </th>
                      <th scope="col" title={words.valueHelp}>
                        {words.valueLabel}
                      </th>
                      {columns.map((c) => (
                        <th key={c.key} scope="col" title={c.help}>
                          {c.label}
                        </th>
                      ))}
                      <th
                        scope="col"
                        title="Lu dans la durée : blocs de 30 jours dont le PnL a monté, sur la période mesurée. Vide tant qu'il n'est pas lu."
                      >
                        Mois positifs
                      </th>
                      <th
                        scope="col"
                        title="Lu dans la durée : la plus forte baisse de son rendement, calculée par le moteur. Vide tant qu'il n'est pas lu."
                      >
                        Drawdown max
                      </th>
                      <th scope="col">Lecture</th>
                    </tr>
                  </thead>
                  <tbody>
                    {rows.map((t) => (
                      <EveryoneLine
                        key={t.id}
                        trader={t}
                        source={source}
                        read={held.reads.get(t.id)}
                        cell={readCell(t.id, held.reads, marks, held.asked)}
                        columns={columns}
                        onOpen={setSelected}
                        onRead={(id) => void ask([id])}
                      />
                    ))}
                  </tbody>
                </table>
              )}
              <MoreButton
                shown={rows.length}
                total={shown.length}
                onMore={() => setPages((n) => n + 1)}
              />
            </div>
            {selected ? (
              source === "hyperliquid" ? (
                <TraderSheet
                  address={selected}
                  period={30}
                  wallet={wallet}
                  navigate={navigate}
                  focus="longrun"
                  screenFigures={null}
                  onClose={closeSheet}
                  onFollowChanged={() => {}}
                  onReanalysed={() => {}}
                />
              ) : (
                <PlatformSheet
                  source={source}
                  code={selected}
                  name={selectedTrader?.name ?? null}
                  row={null}
                  onClose={closeSheet}
                />
              )
            ) : null}
          </div>
        </>
      )}
      <p className="trending-disclaimer">{held?.disclaimer ?? DEFAULT_DISCLAIMER}</p>
    </div>
  );
}

function EveryoneLine({
  trader: t,
  source,
  read,
  cell,
  columns,
  onOpen,
  onRead,
}: {
  trader: EveryoneTrader;
  source: TraderSource;
  read: LongRunRead | undefined;
  cell: ReturnType<typeof readCell>;
  columns: ReturnType<typeof publishedColumns>;
  onOpen: (id: string) => void;
  onRead: (id: string) => void;
}) {
  const privateName = traderNames.lookup(source, t.id);
  const who =
    source === "hyperliquid"
      ? traderTitle(t.id, t.name, privateName)
      : privateName
        ? { title: privateName, second: t.name ? `${t.name} · ${t.id}` : t.id }
        : { title: t.name ?? t.id, second: t.name ? t.id : null };
  const regularity = read?.ok ? monthlyRegularity(read) : null;
  return (
    <tr className="trending__row">
      <th scope="row">
        <button
          type="button"
          className="trending__open"
          data-address={t.id}
          onClick={() => onOpen(t.id)}
        >
          <strong>{who.title}</strong>
          {who.second ? <small>{who.second}</small> : null}
        </button>
      </th>
      <td>{compactDollars(t.value)}</td>
      {columns.map((c) => {
        const v = t.figures[c.key] ?? null;
        return (
          <td key={c.key} title={v === null ? UNPUBLISHED : undefined}>
            {v === null ? "—" : formatFigure(c.format, v)}
          </td>
        );
      })}
      <td
        title={
          regularity === null
            ? read
              ? "Lecture impossible, ou moins d'un mois d'activité."
              : "Pas encore lu dans la durée."
            : undefined
        }
      >
        {regularity === null || !read ? "—" : `${read.monthsPositive} / ${read.monthsCounted}`}
      </td>
      <td
        title={
          read?.ok && read.maxDrawdownPct !== null
            ? undefined
            : !read
              ? "Pas encore lu dans la durée."
              : source === "bitget"
                ? "Non calculé : Bitget ne publie pas l'argent derrière le PnL."
                : "Non calculé pour ce trader."
        }
      >
        {read?.ok && read.maxDrawdownPct !== null ? drawdown(read.maxDrawdownPct) : "—"}
      </td>
      <td>
        <ReadState cell={cell} title={who.title} id={t.id} onRead={onRead} />
      </td>
    </tr>
  );
}

/** Where a trader's long-run read stands: reading, queued, to ask, or read on a day. */
function ReadState({
  cell,
  title,
  id,
  onRead,
}: {
  cell: ReturnType<typeof readCell>;
  title: string;
  id: string;
  onRead: (id: string) => void;
}) {
  return (
    <>
      {cell.kind === "reading" ? (
        "lecture…"
      ) : cell.kind === "queued" ? (
        "en file"
      ) : cell.kind === "ask" ? (
        <button
          type="button"
          aria-label={`Lire ${title}`}
          title="Le mesurer dans la durée : une à deux requêtes, quelques secondes."
          onClick={() => onRead(id)}
        >
          Lire
        </button>
      ) : (
        <span title={`Lu dans la durée le ${dateTimeText(cell.at)}.`}>
          lu le {dateText(cell.at)}
        </span>
      )}
    </>
  );
}
