import { type ReactElement, useMemo, useState, useSyncExternalStore } from "react";
import { errorText } from "../../foundation/errorText";
import type { Navigate } from "../../foundation/frame/navigation";
import { apiClient } from "../../foundation/service";
import { FoldableSection } from "../../kit/FoldableSection";
import { compactDollars, fixed, percentage } from "../../kit/formats/numberFormats";
import { Notice } from "../../kit/Notice";
import { ProgressPanel } from "../../kit/ProgressPanel";
import { isPhoneShell } from "../../kit/phoneShell";
import { usePoll } from "../../kit/poller";
import { Sheet } from "../../kit/Sheet";
import { SkeletonTable } from "../../kit/Skeleton";
import { PhoneCell } from "../PhoneCell";
import { TraderSheet } from "../TraderSheet";
import { DetailsSheet } from "../TrendingPhone";
import {
  abbreviatedAddress,
  dateText,
  dateTimeText,
  days,
  drawdown,
  elided,
  remainingMs,
  traderTitle,
} from "../traderFormats";
import { traderNames } from "../traderNames";
import type { CopyWallet, TraderSource } from "../traderRecords";
import { DEFAULT_DISCLAIMER, MoreButton, NumberField, PAGE, SourceControl } from "./listControls";
import {
  LONG_RUN_KEY,
  type LongRunSettings,
  loadStored,
  longRunOf,
  readLongRunSettings,
  store,
} from "./listSettings";
import { readLongRun, startScreen } from "./longRunCalls";
import {
  DEFAULT_LONG_RUN_SORT,
  defaultLongRunFilters,
  LONG_RUN_SORT_KEYS,
  type LongRunFilters,
  type LongRunSort,
  type LongRunSortKey,
  longRunFilterParts,
  longRunFilterSummary,
  longRunSortWords,
  partitionLongRun,
  screenAnnouncement,
  screenLeft,
  screenStarts,
} from "./longRunList";
import type { LongRunList, LongRunRow } from "./longRunRecords";
import { PlatformSheet } from "./PlatformSheet";
import { longRunCell } from "./phoneCells";
import { counted, platformWords, wordsOf } from "./platformWords";

const HL_SPAN =
  "Chaque mesure porte sur la vie du compte, en perpétuels, lue dans son historique depuis l'ouverture : un point par semaine au-delà de quelques mois.";
const HL_HELP = {
  trader: "Adresse publique du wallet, et le nom choisi par le trader s'il en a un.",
  regularity:
    "Blocs de 30 jours comptés à rebours depuis la lecture, depuis le début de son activité en perpétuels : ceux où son PnL a monté de plus d'un point de base de son compte. Un mois plat compte, sans être positif.",
  recent:
    "Son PnL des 90 derniers jours, et ses mois positifs parmi les 3 derniers : un hors échantillon des mois d'avant.",
  drawdown:
    "La plus forte baisse de son rendement pondéré dans le temps depuis le début de son activité, d'un sommet au creux suivant. Lu sur un point par semaine au-delà de quelques mois : une baisse à l'intérieur d'une semaine n'y paraît pas.",
  currentDrawdown: "Où son rendement en est aujourd'hui sous son plus haut.",
  underwater:
    "La plus longue période passée sous un sommet de son rendement, la période en cours comprise.",
  bestMonth:
    "La part de son meilleur mois dans le PnL de tous les mois comptés. Au-delà de 100 % : les autres mois perdent.",
  linearity:
    "R² de sa courbe de PnL face à une droite qui monte, de 0 à 1 : 1, une hausse parfaitement régulière. Vide quand la courbe ne monte pas.",
  history: "Jours depuis le début de son activité en perpétuels.",
  pnl: "Son PnL en perpétuels depuis le début de son activité.",
  accountValue: "Valeur du compte entier dans la capture du classement.",
};

function columnsOf(source: TraderSource) {
  const p = platformWords(source);
  const label = (k: LongRunSortKey) =>
    k === "bestMonth"
      ? "Meilleur mois"
      : k === "pnl"
        ? (p?.pnlLabel ?? "PnL des perpétuels")
        : k === "accountValue"
          ? p
            ? "Copié par"
            : "Compte"
          : longRunSortWords(source, k).label;
  const help = (k: LongRunSortKey): string => {
    if (!p) return HL_HELP[k];
    if (
      k === "regularity" ||
      k === "drawdown" ||
      k === "currentDrawdown" ||
      k === "underwater" ||
      k === "pnl" ||
      k === "history"
    )
      return p.help[k];
    if (k === "accountValue") return p.valueHelp;
    return HL_HELP[k];
  };
  return LONG_RUN_SORT_KEYS.map((k) => ({ key: k, label: label(k), help: help(k) }));
}

export function LongRunView({ wallet, navigate }: { wallet: CopyWallet; navigate: Navigate }) {
  const [settings, setSettings] = useState<LongRunSettings>(() =>
    readLongRunSettings(loadStored(LONG_RUN_KEY)),
  );
  const source = settings.source;
  const { sort, filters } = longRunOf(settings, source);
  const put = (next: LongRunSettings) => {
    setSettings(next);
    store(LONG_RUN_KEY, next);
  };
  const setOwn = (change: { sort?: LongRunSort; filters?: LongRunFilters }) => {
    put({
      ...settings,
      bySource: { ...settings.bySource, [source]: { sort, filters, ...change } },
    });
    setPages(1);
  };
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
  const [starting, setStarting] = useState(false);
  const [startError, setStartError] = useState<string | null>(null);
  // The data fold follows its default until the user opens or closes it.
  const [foldChoice, setFoldChoice] = useState<boolean | null>(null);
  useSyncExternalStore(traderNames.subscribe, traderNames.snapshot);
  const phone = isPhoneShell();
  const [phoneSheet, setPhoneSheet] = useState<"sort" | "filters" | "details" | "actions" | null>(
    null,
  );

  const poll = usePoll<LongRunList>(`longrun:${source}:${reload}`, {
    read: (signal) => readLongRun(apiClient, source, signal),
    next: (l) => (l.screen?.state === "running" ? 10000 : 60000),
    retryMs: 10000,
  });
  const list = poll.value && poll.value.source === source ? poll.value : null;
  const parts = useMemo(
    () => (list ? partitionLongRun(list.rows, filters, sort) : null),
    [list, filters, sort],
  );
  async function start(fresh: boolean) {
    setStarting(true);
    setStartError(null);
    try {
      await startScreen(apiClient, source, fresh);
      setReload((n) => n + 1);
    } catch (e) {
      setStartError(errorText(e));
    } finally {
      setStarting(false);
    }
  }

  const words = wordsOf(source);
  const p = platformWords(source);
  const wording = longRunSortWords(source, sort.key)[sort.direction];
  const columns = columnsOf(source);
  const shownRows = parts ? parts.shown.slice(0, pages * PAGE) : [];
  const allShown = parts ? shownRows.length === parts.shown.length : false;
  const row = list && selected ? (list.rows.find((r) => r.address === selected) ?? null) : null;
  const defaults = defaultLongRunFilters(source);
  const foldOpen =
    list?.screen?.state === "running" ||
    starting ||
    startError !== null ||
    (list?.rows.length ?? 0) === 0;

  return (
    <div className="longrun">
      {phone ? (
        <div className="trending-chips" role="toolbar" aria-label="Réglages de la liste">
          <SourceControl
            value={source}
            onChange={(s) => {
              put({ ...settings, source: s });
              setSelected(null);
              setPages(1);
              setStartError(null);
              setFoldChoice(null);
            }}
          />
          <button type="button" className="trending-chip" onClick={() => setPhoneSheet("sort")}>
            Trier : {longRunSortWords(source, sort.key).label}, {wording}
          </button>
          <button type="button" className="trending-chip" onClick={() => setPhoneSheet("filters")}>
            {longRunFilterParts(filters).length === 0
              ? "Filtres : aucun"
              : `Filtres : ${longRunFilterParts(filters).length} actif${longRunFilterParts(filters).length > 1 ? "s" : ""}`}
          </button>
          <button type="button" className="trending-chip" onClick={() => setPhoneSheet("details")}>
            Détails de la liste
          </button>
          <button type="button" className="trending-chip" onClick={() => setPhoneSheet("actions")}>
            Actions du crible
          </button>
        </div>
      ) : (
        <>
          <div className="trending__controls">
            <SourceControl
              value={source}
              onChange={(s) => {
                put({ ...settings, source: s });
                setSelected(null);
                setPages(1);
                setStartError(null);
                setFoldChoice(null);
              }}
            />
            <label>
              Trier par
              <select
                value={sort.key}
                onChange={(e) => {
                  const key = e.target.value as LongRunSortKey;
                  setOwn({ sort: { key, direction: key === sort.key ? sort.direction : "desc" } });
                }}
              >
                {LONG_RUN_SORT_KEYS.map((k) => (
                  <option key={k} value={k}>
                    {longRunSortWords(source, k).label}
                  </option>
                ))}
              </select>
            </label>
            <button
              type="button"
              title={`Ordre : ${wording}.`}
              onClick={() =>
                setOwn({ sort: { ...sort, direction: sort.direction === "desc" ? "asc" : "desc" } })
              }
            >
              Ordre {sort.direction === "desc" ? "↓" : "↑"}
            </button>
            <p className="visually-hidden" aria-live="polite">
              Trié par {longRunSortWords(source, sort.key).label.toLowerCase()}, {wording}.
            </p>
          </div>
          <LongRunFiltersFold
            filters={filters}
            source={source}
            onChange={(f) => setOwn({ filters: f })}
            onReset={() => setOwn({ filters: defaults, sort: DEFAULT_LONG_RUN_SORT })}
          />
        </>
      )}
      {!list ? (
        poll.error ? (
          <Notice tone="error">{errorText(poll.error)}</Notice>
        ) : (
          <div>
            <p>Lecture du crible…</p>
            <SkeletonTable rows={6} />
          </div>
        )
      ) : (
        <>
          {poll.error ? (
            <Notice tone="warn">
              Mise à jour impossible : {errorText(poll.error)} La liste affichée est la dernière
              reçue.
            </Notice>
          ) : null}
          <p className="trending-sources" title={list.universe.description}>
            {contextLine(list, p)}
          </p>
          {phone ? null : (
            <FoldableSection
              title="Données et crible"
              open={foldChoice ?? foldOpen}
              onToggle={setFoldChoice}
              level={3}
            >
              <p>{p?.spanText ?? HL_SPAN}</p>
              <ScreenPanel list={list} starting={starting} onStart={(fresh) => void start(fresh)} />
              {startError ? <Notice tone="error">{startError}</Notice> : null}
              {list.screen?.error ? <Notice tone="error">{list.screen.error}</Notice> : null}
            </FoldableSection>
          )}
          <p className="visually-hidden" aria-live="polite">
            {screenAnnouncement(list) ?? ""}
          </p>
          {parts ? (
            <p className="trending__count">
              {counted(parts.shown.length, words.unit, words.units)} affiché
              {parts.shown.length > 1 ? "s" : ""} sur {parts.read.toLocaleString("fr-FR")} lu
              {parts.read > 1 ? "s" : ""}
              {parts.excluded
                ? ` (${parts.excluded.toLocaleString("fr-FR")} écarté${parts.excluded > 1 ? "s" : ""} par les filtres)`
                : ""}
              {parts.failed.length
                ? ` · ${parts.failed.length} lecture${parts.failed.length > 1 ? "s" : ""} impossible${parts.failed.length > 1 ? "s" : ""}`
                : ""}
            </p>
          ) : null}
          {parts && parts.read > 0 && parts.shown.length === 0 ? (
            <div className="trending__empty">
              <p>Aucun des {words.units} lus ne passe tes filtres</p>
              <p>
                Élargis-les, ou reviens à ceux par défaut : au moins {defaults.minHistoryDays} jours
                d'ancienneté, rien d'autre.
              </p>
              <button type="button" onClick={() => setOwn({ filters: defaults })}>
                Revenir aux filtres par défaut
              </button>
            </div>
          ) : null}
          <div className="trending__body">
            <div className="trending__scroller longrun__scroller">
              {phone ? (
                <ul className="trending-cells" aria-label="Traders dans la durée">
                  {[...shownRows, ...(allShown ? (parts?.failed ?? []) : [])].map((r) => {
                    const who = whoOf(r, source);
                    const c = longRunCell(r, source, sort);
                    return (
                      <li key={r.address}>
                        <PhoneCell
                          address={r.address}
                          title={who.title}
                          second={who.second}
                          main={c.main}
                          facts={c.facts}
                          note={c.note}
                          selected={selected === r.address}
                          onOpen={setSelected}
                        />
                      </li>
                    );
                  })}
                </ul>
              ) : (
                <table className="trending__table" aria-label="Traders dans la durée">
                  <thead>
                    <tr>
                      <th scope="col" title={p?.traderHelp ?? HL_HELP.trader}>
                        Trader
                      </th>
                      {columns.map((c) => (
                        <th
                          key={c.key}
                          scope="col"
                          title={c.help}
                          aria-sort={
                            sort.key === c.key
                              ? sort.direction === "desc"
                                ? "descending"
                                : "ascending"
                              : undefined
                          }
                        >
                          <button
                            type="button"
                            onClick={() =>
                              setOwn({
                                sort: {
                                  key: c.key,
                                  direction:
                                    sort.key === c.key && sort.direction === "desc"
                                      ? "asc"
                                      : "desc",
                                },
                              })
                            }
                          >
                            {c.label}
                          </button>
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {shownRows.map((r) => (
                      <LongRunLine
                        key={r.address}
                        row={r}
                        source={source}
                        onOpen={setSelected}
                        selected={selected === r.address}
                      />
                    ))}
                    {allShown && parts?.failed.length ? (
                      <>
                        <tr className="trending__group">
                          <th colSpan={columns.length + 1} scope="rowgroup">
                            Lecture impossible · {parts.failed.length}
                          </th>
                        </tr>
                        {parts.failed.map((r) => (
                          <LongRunLine
                            key={r.address}
                            row={r}
                            source={source}
                            onOpen={setSelected}
                            selected={selected === r.address}
                          />
                        ))}
                      </>
                    ) : null}
                  </tbody>
                </table>
              )}
              {parts ? (
                <MoreButton
                  shown={shownRows.length}
                  total={parts.shown.length}
                  onMore={() => setPages((n) => n + 1)}
                />
              ) : null}
            </div>
            {selected ? (
              source === "hyperliquid" ? (
                <TraderSheet
                  address={selected}
                  period={30}
                  wallet={wallet}
                  navigate={navigate}
                  focus="longrun"
                  screenFigures={
                    row?.longRun ? { measures: row.longRun, readAt: row.readAt } : null
                  }
                  onClose={closeSheet}
                  onFollowChanged={() => {}}
                  onReanalysed={() => {}}
                />
              ) : (
                <PlatformSheet
                  source={source}
                  code={selected}
                  name={row?.displayName ?? null}
                  row={row}
                  onClose={closeSheet}
                />
              )
            ) : null}
          </div>
        </>
      )}
      {phone && phoneSheet === "sort" ? (
        <Sheet title="Trier" onClose={() => setPhoneSheet(null)} detent="medium">
          <div className="trending-phone-sheet">
            <button
              type="button"
              onClick={() =>
                setOwn({ sort: { ...sort, direction: sort.direction === "desc" ? "asc" : "desc" } })
              }
            >
              Ordre {sort.direction === "desc" ? "↓" : "↑"} · {wording}
            </button>
            <fieldset className="trending-phone-sheet__group">
              <legend>Trier par</legend>
              {LONG_RUN_SORT_KEYS.map((k) => (
                <label key={k}>
                  <input
                    type="radio"
                    name="longrun-sort"
                    checked={sort.key === k}
                    onChange={() => setOwn({ sort: { key: k, direction: "desc" } })}
                  />
                  {longRunSortWords(source, k).label}
                </label>
              ))}
            </fieldset>
          </div>
        </Sheet>
      ) : null}
      {phone && phoneSheet === "filters" ? (
        <Sheet title="Filtres" onClose={() => setPhoneSheet(null)}>
          <div className="trending-phone-sheet">
            <LongRunFiltersFold
              open
              filters={filters}
              source={source}
              onChange={(f) => setOwn({ filters: f })}
              onReset={() => setOwn({ filters: defaults, sort: DEFAULT_LONG_RUN_SORT })}
            />
            <button type="button" onClick={() => setPhoneSheet(null)}>
              Terminé
            </button>
          </div>
        </Sheet>
      ) : null}
      {phone && phoneSheet === "details" ? (
        <DetailsSheet
          onClose={() => setPhoneSheet(null)}
          sections={[
            {
              title: "La capture",
              body: <p>{list ? contextLine(list, p) : "Lecture du crible…"}</p>,
            },
            { title: "Ce que couvrent ces mesures", body: <p>{p?.spanText ?? HL_SPAN}</p> },
            {
              title: "La liste",
              body: parts ? (
                <p>
                  {counted(parts.shown.length, words.unit, words.units)} affiché
                  {parts.shown.length > 1 ? "s" : ""} sur {parts.read.toLocaleString("fr-FR")} lu
                  {parts.read > 1 ? "s" : ""} · Trié par{" "}
                  {longRunSortWords(source, sort.key).label.toLowerCase()}, {wording}.
                </p>
              ) : null,
            },
            {
              title: "Le crible",
              body: <p>{(list && screenAnnouncement(list)) ?? "Aucun crible en cours."}</p>,
            },
            {
              title: "Ce que disent ces chiffres",
              body: (
                <>
                  <p>Triée et filtrée par toi : aucune note, aucune recommandation.</p>
                  <p>{list?.disclaimer ?? DEFAULT_DISCLAIMER}</p>
                </>
              ),
            },
          ]}
        />
      ) : null}
      {phone && phoneSheet === "actions" ? (
        <Sheet title="Actions du crible" onClose={() => setPhoneSheet(null)} detent="medium">
          <div className="trending-phone-sheet">
            {list ? (
              <>
                <ScreenPanel
                  list={list}
                  starting={starting}
                  onStart={(fresh) => void start(fresh)}
                />
                {startError ? <Notice tone="error">{startError}</Notice> : null}
                {list.screen?.error ? <Notice tone="error">{list.screen.error}</Notice> : null}
              </>
            ) : (
              <p>Lecture du crible…</p>
            )}
          </div>
        </Sheet>
      ) : null}
      <p className="trending-disclaimer">{list?.disclaimer ?? DEFAULT_DISCLAIMER}</p>
    </div>
  );
}

function ScreenPanel({
  list,
  starting,
  onStart,
}: {
  list: LongRunList;
  starting: boolean;
  onStart: (fresh: boolean) => void;
}) {
  if (list.source === "hyperliquid" && !list.capture) return null;
  const p = platformWords(list.source);
  const words = wordsOf(list.source);
  const s = list.screen;
  const left = screenLeft(list);
  const starts = screenStarts(list);
  let body: ReactElement;
  if (s?.state === "running") {
    body = (
      <ProgressPanel
        title={p?.screenTitle ?? "Crible du classement"}
        phase={
          p
            ? s.total === 0
              ? p.screenList
              : p.screenReads
            : "Lecture de l'historique de chaque compte depuis son ouverture, calculs par le code, sans IA"
        }
        step={s.current ? `en cours : ${p ? s.current : abbreviatedAddress(s.current)}` : null}
        done={s.read}
        total={s.total}
        startedAt={s.startedAt}
        remaining={remainingMs(s.etaMs, Date.now())}
        note={`${words.units.charAt(0).toUpperCase()}${words.units.slice(1)} lus${s.failed ? ` · ${s.failed} échec${s.failed > 1 ? "s" : ""}` : ""}`}
      />
    );
  } else if (!s) {
    body = (
      <p
        title={
          p?.pace ??
          "Une à deux requêtes par compte, lues en tâche de fond par le budget du moteur, du plus gros compte au plus petit : de l'ordre de quelques heures la première fois. Les lignes apparaissent au fil de la lecture."
        }
      >
        {p?.pending ??
          `${counted(list.universe.size, "compte")} à passer au crible, sur la vie de chaque compte.`}
      </p>
    );
  } else if (left > 0) {
    const day = s.captureDay;
    body = (
      <p
        title={
          day
            ? `${p ? "Sur la liste lue le" : "Sur le classement capturé le"} ${day} : le crible reprend là où il en est.`
            : "Le crible reprend là où il en est."
        }
      >
        Crible du {s.startedAt ? dateTimeText(s.startedAt) : "—"} : {s.read.toLocaleString("fr-FR")}{" "}
        / {s.total.toLocaleString("fr-FR")} {words.units} lus
        {s.failed ? `, ${s.failed} échec${s.failed > 1 ? "s" : ""}` : ""} ·{" "}
        {counted(left, words.unit, words.units)} reste{left > 1 ? "nt" : ""} à lire.
      </p>
    );
  } else {
    body = (
      <p title="Les chiffres restent ceux de ce crible jusqu'à ce que tu le relances.">
        Crible du {s.startedAt ? dateTimeText(s.startedAt) : "—"} :{" "}
        {counted(s.read, words.unit, words.units)} lu
        {s.read > 1 ? "s" : ""}
        {s.failed ? `, ${s.failed} échec${s.failed > 1 ? "s" : ""}` : ""}.
      </p>
    );
  }
  const newer =
    list.source === "hyperliquid" &&
    list.capture &&
    s?.captureDay &&
    list.capture.day > s.captureDay
      ? `Une capture plus récente existe, du ${list.capture.day} : un nouveau crible repart de celle-ci.`
      : null;
  return (
    <div className="longrun-screen">
      {body}
      {newer ? <p>{newer}</p> : null}
      {starts.length ? (
        <div className="longrun-actions">
          {starts.map((b) => (
            <button
              key={b.label}
              type="button"
              disabled={starting}
              onClick={() => onStart(b.fresh)}
            >
              {starting ? "Démarrage…" : b.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

function contextLine(list: LongRunList, p: ReturnType<typeof platformWords>): string {
  return `Données publiques ${elided(list.sourceLabel)} · ${
    !list.capture
      ? (p?.listPending ?? "aucun classement capturé pour l'instant")
      : p
        ? `${p.listRead} ${dateTimeText(list.capture.capturedAt)} · ${counted(list.universe.size, p.leader, p.leaders)}`
        : `classement capturé le ${dateTimeText(list.capture.capturedAt)} · ${list.universe.size.toLocaleString("fr-FR")} compte${list.universe.size > 1 ? "s" : ""} actif${list.universe.size > 1 ? "s" : ""} et gagnant${list.universe.size > 1 ? "s" : ""} depuis l'ouverture`
  }`;
}

function whoOf(row: LongRunRow, source: TraderSource): { title: string; second: string | null } {
  const privateName = traderNames.lookup(source, row.address);
  return source === "hyperliquid"
    ? traderTitle(row.address, row.displayName, privateName)
    : privateName
      ? {
          title: privateName,
          second: row.displayName ? `${row.displayName} · ${row.address}` : row.address,
        }
      : { title: row.displayName ?? row.address, second: row.displayName ? row.address : null };
}

function LongRunLine({
  row,
  source,
  onOpen,
  selected,
}: {
  row: LongRunRow;
  source: TraderSource;
  onOpen: (id: string) => void;
  selected: boolean;
}) {
  const who = whoOf(row, source);
  const m = row.longRun;
  const cell = longRunCell(row, source, { key: "regularity", direction: "desc" });
  return (
    <tr className={`trending__row${selected ? " is-selected" : ""}`}>
      <th scope="row">
        <button
          type="button"
          className="trending__open"
          data-address={row.address}
          onClick={() => onOpen(row.address)}
        >
          <strong>{who.title}</strong>
          {who.second ? <small>{who.second}</small> : null}
        </button>
        {row.previous ? (
          <small
            title={`Chiffres lus le ${dateTimeText(row.readAt)}, avant le crible en cours : ils seront remplacés quand ce compte sera relu.`}
          >
            chiffres du {dateText(row.readAt)}
          </small>
        ) : null}
      </th>
      {!m ? (
        <td colSpan={LONG_RUN_SORT_KEYS.length}>{cell.note}</td>
      ) : (
        <>
          <td
            title={
              m.monthsPositive === null
                ? "Moins d'un mois entier d'activité en perpétuels."
                : undefined
            }
          >
            {m.monthsPositive === null ? "—" : `${m.monthsPositive} / ${m.monthsCounted}`}
            {m.monthsFlat ? (
              <small>
                dont {m.monthsFlat} plat{m.monthsFlat > 1 ? "s" : ""}
              </small>
            ) : null}
          </td>
          <td
            title={
              m.recentPnlUsd === null ? "Moins de 90 jours d'activité en perpétuels." : undefined
            }
            className={m.recentPnlUsd ? (m.recentPnlUsd > 0 ? "is-up" : "is-down") : undefined}
          >
            {m.recentPnlUsd === null ? "—" : compactDollars(m.recentPnlUsd, true)}
            {m.recentMonthsCounted ? (
              <small>
                {m.recentMonthsPositive ?? 0} / {m.recentMonthsCounted} mois
              </small>
            ) : null}
          </td>
          <DrawdownCell value={m.maxDrawdownPct} row={row} source={source} format={drawdown} />
          <DrawdownCell value={m.currentDrawdownPct} row={row} source={source} format={drawdown} />
          <DrawdownCell value={m.longestUnderwaterDays} row={row} source={source} format={days} />
          <td
            title={
              m.bestMonthShare === null
                ? "Moins de 2 mois comptés, ou aucun gain sur l'ensemble des mois."
                : undefined
            }
          >
            {m.bestMonthShare === null ? "—" : percentage(m.bestMonthShare)}
            {m.bestMonthShare !== null && m.bestMonthShare > 1 ? (
              <small>les autres perdent</small>
            ) : null}
          </td>
          <td title={m.linearity === null ? "Courbe trop courte, ou qui ne monte pas." : undefined}>
            {m.linearity === null ? "—" : fixed(m.linearity, 2)}
          </td>
          <td>{m.historyDays === null ? "—" : days(m.historyDays)}</td>
          <td className={m.pnlUsd ? (m.pnlUsd > 0 ? "is-up" : "is-down") : undefined}>
            {m.pnlUsd === null ? "—" : compactDollars(m.pnlUsd, true)}
          </td>
          <td>{compactDollars(row.accountValue)}</td>
        </>
      )}
    </tr>
  );
}

function DrawdownCell({
  value,
  row,
  source,
  format,
}: {
  value: number | null;
  row: LongRunRow;
  source: TraderSource;
  format: (v: number) => string;
}) {
  const m = row.longRun;
  const why =
    source === "bitget"
      ? "Non calculé : Bitget ne publie pas l'argent derrière le PnL de ses traders."
      : m && (m.pnlUsd === null || m.pnlUsd <= 0 || m.monthsCounted === 0)
        ? "Non mesuré : ses perpétuels n'ont pas gagné sur au moins un mois entier depuis l'ouverture."
        : "Mode du compte illisible : l'argent qui porte ses perpétuels n'a pas pu être lu.";
  return <td title={value === null ? why : undefined}>{value === null ? "—" : format(value)}</td>;
}

function LongRunFiltersFold({
  filters: f,
  source,
  onChange,
  onReset,
  open = false,
}: {
  filters: LongRunFilters;
  source: TraderSource;
  onChange: (f: LongRunFilters) => void;
  onReset: () => void;
  /** Open from the start: in the phone's filters sheet. */
  open?: boolean;
}) {
  const count = longRunFilterParts(f).length;
  return (
    <FoldableSection
      title="Filtres"
      meta={`${longRunFilterSummary(f)}${count ? ` (${count})` : ""}`}
      defaultOpen={open}
      level={3}
    >
      <div className="longrun-filters">
        <label>
          <input
            type="checkbox"
            checked={f.historyEnabled}
            onChange={(e) => onChange({ ...f, historyEnabled: e.target.checked })}
          />
          Ancienneté ≥
        </label>
        <NumberField
          label="Jours d'ancienneté"
          value={f.minHistoryDays}
          unit="j"
          step={1}
          onChange={(v) => onChange({ ...f, minHistoryDays: v ?? 0 })}
        />
        <NumberField
          label="Mois positifs ≥"
          unit="%"
          value={f.minPositiveMonthsPct}
          onChange={(v) => onChange({ ...f, minPositiveMonthsPct: v })}
        />
        {source !== "bitget" ? (
          <>
            <NumberField
              label="Drawdown max ≤"
              unit="%"
              value={f.maxDrawdownPct}
              onChange={(v) => onChange({ ...f, maxDrawdownPct: v })}
            />
            <NumberField
              label="Drawdown actuel ≤"
              unit="%"
              value={f.maxCurrentDrawdownPct}
              onChange={(v) => onChange({ ...f, maxCurrentDrawdownPct: v })}
            />
            <NumberField
              label="Sous un sommet ≤"
              unit="j"
              value={f.maxUnderwaterDays}
              onChange={(v) => onChange({ ...f, maxUnderwaterDays: v })}
            />
          </>
        ) : null}
        <NumberField
          label="Meilleur mois ≤"
          unit="%"
          value={f.maxBestMonthPct}
          onChange={(v) => onChange({ ...f, maxBestMonthPct: v })}
        />
        <NumberField
          label="Linéarité ≥"
          value={f.minLinearity}
          step={0.05}
          onChange={(v) => onChange({ ...f, minLinearity: v })}
        />
        <label>
          <input
            type="checkbox"
            checked={f.recentGainOnly}
            onChange={(e) => onChange({ ...f, recentGainOnly: e.target.checked })}
          />
          90 derniers jours gagnants
        </label>
        <NumberField
          label={source === "hyperliquid" ? "Compte ≥" : "Copié par ≥"}
          unit="$"
          value={f.minAccountValue}
          onChange={(v) => onChange({ ...f, minAccountValue: v })}
        />
        <button type="button" title="Revient au tri et aux filtres par défaut." onClick={onReset}>
          Réinitialiser
        </button>
      </div>
    </FoldableSection>
  );
}
