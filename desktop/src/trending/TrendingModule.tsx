import { useVirtualizer } from "@tanstack/react-virtual";
import {
  memo,
  type ReactElement,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import { errorText } from "../foundation/errorText";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { apiClient } from "../foundation/service";
import { FoldableSection } from "../kit/FoldableSection";
import { compactDollars, percentage, signedPercentage } from "../kit/formats/numberFormats";
import { Notice } from "../kit/Notice";
import { ProgressPanel } from "../kit/ProgressPanel";
import { isPhoneShell } from "../kit/phoneShell";
import { usePoll } from "../kit/poller";
import { SegmentedControl } from "../kit/SegmentedControl";
import { Sheet } from "../kit/Sheet";
import { SkeletonTable } from "../kit/Skeleton";
import { PhoneCell } from "./PhoneCell";
import { TraderSheet } from "./TraderSheet";
import {
  DetailsSheet,
  FiltersSheet,
  PhoneChips,
  type PhoneSheet,
  SortSheet,
} from "./TrendingPhone";
import { readFollows, readTrending, setFollowing, startAnalysis } from "./traderCalls";
import {
  abbreviatedAddress,
  dateText,
  dateTimeText,
  dayShown,
  days,
  drawdown,
  holdingTime,
  leverage,
  remainingMs,
  riskPerTrade,
  traderTitle,
} from "./traderFormats";
import { traderNames } from "./traderNames";
import type {
  CopyWallet,
  Follow,
  TrendingList,
  TrendingPeriod,
  TrendingRow,
} from "./traderRecords";
import { type CellContext, trendingCell } from "./trendingCells";
import {
  arrivals,
  CATEGORY_LABELS,
  COPY_KEYS,
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  type Filters,
  filterSummary,
  MARKET_CATEGORIES,
  partition,
  SORT_KEYS,
  SORT_WORDS,
  type Sort,
  type SortKey,
  sameFilters,
} from "./trendingList";
import { loadSettings, saveSettings, type TrendingSettings } from "./trendingSettings";
import {
  countLine,
  pnlSourceText,
  previousRows,
  progressionCell,
  rankingWords,
  rankOrderLine,
  referenceWords,
  rowsLeftLine,
  runningNote,
} from "./trendingTexts";
import "./trending.css";

const DISCLAIMER =
  "Performances passées : aucune garantie de résultats futurs. Ni conseil en investissement, ni recommandation de copier un trader.";

function useDelayed<T>(value: T, ms: number): T {
  const [shown, setShown] = useState(value);
  useEffect(() => {
    const t = window.setTimeout(() => setShown(value), ms);
    return () => window.clearTimeout(t);
  }, [value, ms]);
  return shown;
}

const PERFORMANCE_COLUMNS: readonly { key: SortKey; label: string; help: string }[] = [
  {
    key: "regularity",
    label: "Semaines positives",
    help: "Semaines positives sur les 12 dernières, calculées par le code à partir de l'historique du compte.",
  },
  {
    key: "drawdown",
    label: "Drawdown max",
    help: "La plus forte baisse du rendement sur la période, depuis son plus haut.",
  },
  {
    key: "leverage",
    label: "Levier moyen",
    help: "Levier moyen des trades clôturés sur la période.",
  },
  {
    key: "risk",
    label: "Risque / trade",
    help: "Risque par trade : perte moyenne d'un trade perdant clôturé sur la période, en % de la valeur du compte à son ouverture. Ses stops ne sont pas publics : c'est ce que ses pertes lui ont coûté.",
  },
  { key: "trades", label: "Trades", help: "Trades clôturés sur la période." },
  { key: "history", label: "Ancienneté", help: "Jours depuis la première activité du compte." },
  {
    key: "progression",
    label: "Progression",
    help: "Places gagnées dans le classement de la période depuis la capture de référence.",
  },
  {
    key: "activity",
    label: "Activité",
    help: "Volume de la période comparé à celui de la période précédente.",
  },
];
const COPY_COLUMNS: readonly { key: SortKey; label: string; help?: string }[] = [
  { key: "copiable", label: "Volume copiable" },
  { key: "aboveLeverage", label: "Au-dessus de ton levier" },
  { key: "isolated", label: "Marge isolée" },
  { key: "maker", label: "Part maker" },
  { key: "holding", label: "Durée médiane" },
  {
    key: "copyCost",
    label: "Coût de copie",
    help: "Frais seuls, en pour cent du capital par mois : 2 × taker 0,045 % × levier moyen × allers-retours par mois.",
  },
];

type Group = { kind: "head"; label: string } | { kind: "row"; row: TrendingRow };

export function TrendingModule({
  navigate,
  modeSwitch,
}: Pick<ModuleProps, "navigate"> & { modeSwitch?: ReactElement }) {
  const [settings, setSettings] = useState<TrendingSettings>(loadSettings);
  const phone = isPhoneShell();
  const [phoneSheet, setPhoneSheet] = useState<PhoneSheet>(null);
  const update = useCallback((change: Partial<TrendingSettings>) => {
    setSettings((s) => {
      const next = { ...s, ...change };
      saveSettings(next);
      return next;
    });
  }, []);
  const wallet = useDelayed<CopyWallet>(settings.wallet, 400);
  const [reload, setReload] = useState(0);
  const [selected, setSelected] = useState<string | null>(null);
  const [actionBusy, setActionBusy] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);
  const period = settings.period;

  const list = usePoll<TrendingList>(
    `trending:${period}:${wallet.capital}:${wallet.maxLeverage}:${reload}`,
    {
      read: (signal) => readTrending(apiClient, "hyperliquid", period, wallet, signal),
      next: (l) =>
        l.job.state === "running" || l.captureState.state === "capturing" ? 3000 : 60000,
      retryMs: 10000,
    },
  );
  const follows = usePoll<Follow[]>("trending:follows", {
    read: (signal) => readFollows(apiClient, signal),
    next: () => 60000,
    retryMs: 60000,
  });
  useSyncExternalStore(traderNames.subscribe, traderNames.snapshot);

  const shownList = list.value && list.value.period === period ? list.value : null;
  const parts = useMemo(
    () => (shownList ? partition(shownList.rows, settings.filters, settings.sort) : null),
    [shownList, settings.filters, settings.sort],
  );

  const items = useMemo<Group[]>(() => {
    if (!parts) return [];
    const out: Group[] = parts.shown.map((row) => ({ kind: "row", row }));
    if (parts.failed.length) {
      out.push({ kind: "head", label: `Analyse impossible · ${parts.failed.length}` });
      for (const row of parts.failed) out.push({ kind: "row", row });
    }
    if (parts.waiting.length) {
      out.push({
        kind: "head",
        label: `En attente d'analyse · ${parts.waiting.length} · chiffres publics du classement seulement`,
      });
      for (const row of parts.waiting) out.push({ kind: "row", row });
    }
    return out;
  }, [parts]);

  // Rows whose analysis lands while the list is open play their entry effect once.
  const lastRows = useRef<{ period: number; rows: readonly TrendingRow[] } | null>(null);
  const played = useRef(new Set<string>());
  const arrived = useMemo(() => {
    if (!shownList) return new Set<string>();
    const before = lastRows.current?.period === shownList.period ? lastRows.current.rows : null;
    lastRows.current = { period: shownList.period, rows: shownList.rows };
    const out = arrivals(before, shownList.rows);
    for (const a of out) played.current.delete(a);
    return out;
  }, [shownList]);
  const unmeasured = shownList
    ? shownList.rows.filter((r) => r.analysis?.status === "ok" && r.copy === null).length
    : 0;
  const rankOrder = shownList
    ? rankOrderLine(shownList, new Date().toISOString().slice(0, 10))
    : null;
  const ranking = shownList ? rankingWords(shownList) : "";
  const reference = shownList ? referenceWords(shownList) : "";

  const cellContext = useMemo(
    () => ({
      view: settings.view,
      current: shownList?.job.current ?? null,
      listStartedAt: shownList?.analysis?.startedAt ?? null,
      ranking,
      reference,
    }),
    [settings.view, shownList, ranking, reference],
  );

  const scroller = useRef<HTMLDivElement>(null);
  const virtual = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => (phone ? 128 : 56),
    overscan: 8,
  });

  const onArrived = useCallback((address: string) => played.current.add(address), []);

  async function act(how: { more?: boolean; fresh?: boolean }) {
    setActionBusy(true);
    setActionError(null);
    try {
      await startAnalysis(apiClient, "hyperliquid", period, how);
      setReload((n) => n + 1);
    } catch (e) {
      setActionError(errorText(e));
    } finally {
      setActionBusy(false);
    }
  }

  const sortBy = (key: SortKey) => {
    const direction =
      settings.sort.key === key ? (settings.sort.direction === "desc" ? "asc" : "desc") : "desc";
    update({
      sort: { key, direction },
      ...(COPY_KEYS.includes(key) ? { view: "copy" as const } : {}),
    });
  };
  const periodControl = (
    <SegmentedControl<`${TrendingPeriod}`>
      label="Période"
      options={[
        { value: "7", label: "7 j" },
        { value: "30", label: "30 j" },
        { value: "90", label: "90 j" },
      ]}
      value={`${period}`}
      onChange={(v) => update({ period: Number(v) as TrendingPeriod })}
    />
  );
  const viewControl = (
    <span title={settings.view === "copy" ? copyHelp(shownList) : undefined}>
      <SegmentedControl<"performance" | "copy">
        label="Colonnes"
        options={[
          { value: "performance", label: "Performance et risque" },
          { value: "copy", label: "Copie à mon capital" },
        ]}
        value={settings.view}
        onChange={(v) => update({ view: v })}
      />
    </span>
  );
  const wording = SORT_WORDS[settings.sort.key][settings.sort.direction];
  const columns = settings.view === "copy" ? COPY_COLUMNS : PERFORMANCE_COLUMNS;

  return (
    <div className="trending">
      <header className="trending__head">
        <p className="trending-kicker">Classements publics</p>
        <h1>Traders en vogue</h1>
        {modeSwitch}
        <p>
          Les traders qui montent sur les plateformes publiques, Hyperliquid d'abord, que tu tries
          et filtres toi-même : régularité, drawdown, levier, ancienneté, calculés par le code.
          Aucune note globale, aucune recommandation.
        </p>
      </header>
      <FollowBand
        phone={phone}
        follows={follows.value ?? []}
        onOpen={setSelected}
        onUnfollowed={() => {
          void follows.refresh();
          setReload((n) => n + 1);
        }}
      />
      {phone ? (
        <PhoneChips
          period={periodControl}
          sort={settings.sort}
          filters={settings.filters}
          open={setPhoneSheet}
        >
          {viewControl}
        </PhoneChips>
      ) : (
        <>
          <div className="trending__controls">
            <label>
              Source
              <select value="hyperliquid" onChange={() => {}}>
                <option value="hyperliquid">Hyperliquid</option>
                <option disabled>OKX, Binance, Bitget… à venir</option>
              </select>
            </label>
            {periodControl}
            <label>
              Trier par
              <select value={settings.sort.key} onChange={(e) => sortBy(e.target.value as SortKey)}>
                <optgroup label="Le trader">
                  {SORT_KEYS.filter((k) => !COPY_KEYS.includes(k)).map((k) => (
                    <option key={k} value={k}>
                      {SORT_WORDS[k].label}
                    </option>
                  ))}
                </optgroup>
                <optgroup label="Sa copie, à mon capital">
                  {COPY_KEYS.map((k) => (
                    <option key={k} value={k}>
                      {SORT_WORDS[k].label}
                    </option>
                  ))}
                </optgroup>
              </select>
            </label>
            <button
              type="button"
              title={`Ordre : ${wording}.`}
              onClick={() =>
                update({
                  sort: {
                    ...settings.sort,
                    direction: settings.sort.direction === "desc" ? "asc" : "desc",
                  },
                })
              }
            >
              Ordre {settings.sort.direction === "desc" ? "↓" : "↑"}
            </button>
            <p className="visually-hidden" aria-live="polite">
              Trié par {SORT_WORDS[settings.sort.key].label.toLowerCase()}, {wording}.
            </p>
            {viewControl}
          </div>
          <FiltersFold
            filters={settings.filters}
            wallet={settings.wallet}
            copy={false}
            onChange={(filters) => update({ filters })}
            onWallet={(w) => update({ wallet: w })}
            onReset={() => update({ filters: DEFAULT_FILTERS, sort: DEFAULT_SORT })}
          />
        </>
      )}
      {!shownList ? (
        list.error ? (
          <Notice tone="error">{errorText(list.error)}</Notice>
        ) : (
          <div>
            <p>Lecture du classement {period} jours…</p>
            <SkeletonTable rows={6} />
          </div>
        )
      ) : (
        <>
          {list.error ? (
            <Notice tone="warn">
              Mise à jour impossible : {errorText(list.error)} La liste affichée est la dernière
              reçue.
            </Notice>
          ) : null}
          <CaptureLine list={shownList} />
          {!phone ? (
            <JobPanel list={shownList} busy={actionBusy} error={actionError} onAct={act} />
          ) : shownList.job.state === "running" ? (
            <JobPanel
              list={shownList}
              busy={actionBusy}
              error={actionError}
              onAct={act}
              part="facts"
            />
          ) : null}
          {phone && shownList.rows.length === 0 && !shownList.progression.rankingAvailable ? (
            <div className="trending__empty">
              <p>Pas encore de classement sur {period} jours</p>
              <p>{shownList.progression.message}</p>
            </div>
          ) : null}
          {parts ? (
            <p className="trending__count">
              {countLine(
                parts,
                previousRows(shownList),
                phone && settings.sort.key === "progression"
                  ? shownList.progression.referenceDay
                  : null,
              )}
            </p>
          ) : null}
          {settings.sort.key === "progression" && rankOrder ? (
            <p className="trending__order">{rankOrder}</p>
          ) : null}
          {parts && parts.analysed > 0 && parts.shown.length === 0 ? (
            <div className="trending__empty">
              <p>Aucun des traders analysés ne passe tes filtres</p>
              <p>
                {parts.analysed > 1
                  ? `Les ${parts.analysed} traders analysés sont écartés`
                  : "Le seul trader analysé est écarté"}
                {sameFilters(settings.filters, DEFAULT_FILTERS)
                  ? " par les filtres par défaut : décoche-les ou abaisse leurs seuils."
                  : " par tes filtres : élargis-les, ou reviens à ceux par défaut."}
              </p>
              {!sameFilters(settings.filters, DEFAULT_FILTERS) ? (
                <button type="button" onClick={() => update({ filters: DEFAULT_FILTERS })}>
                  Revenir aux filtres par défaut
                </button>
              ) : null}
              {phone ? (
                <button type="button" onClick={() => setPhoneSheet("filters")}>
                  Ouvrir les filtres
                </button>
              ) : null}
            </div>
          ) : null}
          {settings.view === "copy" && !phone ? (
            <div className="trending__filters trending__copy-limits">
              <CopyLimits
                filters={settings.filters}
                wallet={settings.wallet}
                onChange={(filters) => update({ filters })}
                onWallet={(w) => update({ wallet: w })}
              />
            </div>
          ) : null}
          {settings.view === "copy" && unmeasured > 0 ? (
            <p className="trending__order">
              {unmeasured > 1
                ? `${unmeasured} traders ont été analysés`
                : `${unmeasured} trader a été analysé`}{" "}
              avant ces mesures : « Réanalyser les traders » les calcule.
            </p>
          ) : null}
          <div className="trending__body">
            {phone ? (
              <div
                ref={scroller}
                className="trending__scroller trending__scroller--cells"
                data-testid="trending-scroller"
              >
                <ul
                  className="trending-cells"
                  aria-label="Traders en vogue"
                  style={{ height: virtual.getTotalSize(), position: "relative" }}
                >
                  {virtual.getVirtualItems().map((v) => {
                    const item = items[v.index];
                    if (!item) return null;
                    return (
                      <li
                        key={item.kind === "head" ? item.label : item.row.address}
                        data-index={v.index}
                        ref={virtual.measureElement}
                        className="trending-cell__place"
                        style={{ transform: `translateY(${v.start}px)` }}
                      >
                        {item.kind === "head" ? (
                          <p className="trending__group">{item.label}</p>
                        ) : (
                          <RowCell
                            row={item.row}
                            sort={settings.sort}
                            context={cellContext}
                            selected={selected === item.row.address}
                            onOpen={setSelected}
                          />
                        )}
                      </li>
                    );
                  })}
                </ul>
              </div>
            ) : (
              <div ref={scroller} className="trending__scroller" data-testid="trending-scroller">
                <table className="trending__table" aria-label="Traders en vogue">
                  <thead>
                    <tr>
                      <th
                        scope="col"
                        title="Adresse publique du wallet, et le nom choisi par le trader s'il en a un."
                      >
                        Trader
                      </th>
                      <th
                        scope="col"
                        title={`${pnlSourceText(shownList)}, avec le ROI de la même fenêtre. Celui de la fiche vient de l'historique du compte et peut différer.`}
                      >
                        <button type="button" onClick={() => sortBy("pnl")}>
                          PnL au classement
                        </button>
                      </th>
                      {columns.map((c) => (
                        <th
                          scope="col"
                          key={c.key}
                          title={c.help}
                          aria-sort={
                            settings.sort.key === c.key
                              ? settings.sort.direction === "desc"
                                ? "descending"
                                : "ascending"
                              : "none"
                          }
                        >
                          <button type="button" onClick={() => sortBy(c.key)}>
                            {c.label}
                          </button>
                        </th>
                      ))}
                      <th
                        scope="col"
                        title="Faits signalés par des règles fixes, détaillés dans la fiche."
                      >
                        Alertes
                      </th>
                    </tr>
                  </thead>
                  <tbody>
                    {/* Only the rows in view are drawn; the spacers keep the scroll height. */}
                    <tr
                      className="trending__spacer"
                      style={{ height: virtual.getVirtualItems()[0]?.start ?? 0 }}
                    />
                    {virtual.getVirtualItems().map((v) => {
                      const item = items[v.index];
                      if (!item) return null;
                      return item.kind === "head" ? (
                        <tr key={item.label} className="trending__group" style={{ height: v.size }}>
                          <th scope="rowgroup" colSpan={columns.length + 3}>
                            {item.label}
                          </th>
                        </tr>
                      ) : (
                        <Row
                          key={item.row.address}
                          row={item.row}
                          view={settings.view}
                          height={v.size}
                          selected={selected === item.row.address}
                          current={shownList.job.current}
                          listStartedAt={shownList.analysis?.startedAt ?? null}
                          ranking={ranking}
                          reference={reference}
                          arrived={
                            arrived.has(item.row.address) && !played.current.has(item.row.address)
                          }
                          onArrived={onArrived}
                          names={traderNames.snapshot()}
                          onOpen={setSelected}
                        />
                      );
                    })}
                    <tr
                      className="trending__spacer"
                      style={{
                        height:
                          virtual.getTotalSize() - (virtual.getVirtualItems().at(-1)?.end ?? 0),
                      }}
                    />
                  </tbody>
                </table>
              </div>
            )}
            {selected ? (
              <TraderSheet
                address={selected}
                period={period}
                wallet={wallet}
                navigate={navigate}
                onClose={() => {
                  const address = selected;
                  setSelected(null);
                  window.setTimeout(
                    () =>
                      document.querySelector<HTMLElement>(`[data-address="${address}"]`)?.focus(),
                    0,
                  );
                }}
                onFollowChanged={() => {
                  void follows.refresh();
                  setReload((n) => n + 1);
                }}
                onReanalysed={() => setReload((n) => n + 1)}
              />
            ) : null}
          </div>
        </>
      )}
      {phone && phoneSheet === "sort" ? (
        <SortSheet
          sort={settings.sort}
          onSort={(key) =>
            update({
              sort: {
                key,
                direction: settings.sort.key === key ? settings.sort.direction : "desc",
              },
              ...(COPY_KEYS.includes(key) ? { view: "copy" as const } : {}),
            })
          }
          onDirection={() =>
            update({
              sort: {
                ...settings.sort,
                direction: settings.sort.direction === "desc" ? "asc" : "desc",
              },
            })
          }
          onClose={() => setPhoneSheet(null)}
        />
      ) : null}
      {phone && phoneSheet === "filters" ? (
        <FiltersSheet
          onReset={() => update({ filters: DEFAULT_FILTERS, sort: DEFAULT_SORT })}
          onClose={() => setPhoneSheet(null)}
          fields={
            <FilterFields
              phone
              filters={settings.filters}
              wallet={settings.wallet}
              copy={settings.view === "copy"}
              onChange={(filters) => update({ filters })}
              onWallet={(w) => update({ wallet: w })}
              onReset={() => update({ filters: DEFAULT_FILTERS, sort: DEFAULT_SORT })}
            />
          }
        />
      ) : null}
      {phone && phoneSheet === "details" ? (
        <DetailsSheet
          onClose={() => setPhoneSheet(null)}
          sections={[
            {
              title: "La capture",
              body: shownList ? <CaptureLine list={shownList} /> : <p>Lecture du classement…</p>,
            },
            {
              title: "La progression",
              body: shownList ? (
                <>
                  <JobPanel
                    list={shownList}
                    busy={actionBusy}
                    error={actionError}
                    onAct={act}
                    part="message"
                  />
                  <p>{shownList.pool.description}</p>
                </>
              ) : null,
            },
            {
              title: "La liste",
              body: (
                <>
                  {parts ? (
                    <p>{countLine(parts, shownList ? previousRows(shownList) : 0, null)}</p>
                  ) : null}
                  <p>Filtres : {filterSummary(settings.filters)}</p>
                  <p>
                    Trié par {SORT_WORDS[settings.sort.key].label.toLowerCase()}, {wording}.
                  </p>
                </>
              ),
            },
            {
              title: "L'analyse",
              body: shownList ? (
                <JobPanel
                  list={shownList}
                  busy={actionBusy}
                  error={actionError}
                  onAct={act}
                  part="facts"
                />
              ) : null,
            },
            {
              title: "Tes traders suivis",
              body: (
                <p>
                  {(follows.value ?? []).length} trader{(follows.value ?? []).length > 1 ? "s" : ""}{" "}
                  suivi{(follows.value ?? []).length > 1 ? "s" : ""}. Leurs indicateurs de risque
                  sont recalculés chaque jour, avec une alerte s'ils se dégradent.
                </p>
              ),
            },
            { title: "La vue Copie", body: <p>{copyHelp(shownList)}</p> },
            {
              title: "Ce que disent ces chiffres",
              body: (
                <>
                  <p>Liste triée et filtrée par toi : aucune note, aucune recommandation.</p>
                  <p>{shownList?.disclaimer ?? DISCLAIMER}</p>
                </>
              ),
            },
          ]}
        />
      ) : null}
      {phone && phoneSheet === "actions" ? (
        <Sheet title="Actions de l'analyse" onClose={() => setPhoneSheet(null)} detent="medium">
          <div className="trending-phone-sheet">
            {shownList && shownList.rows.length > 0 ? (
              <JobPanel
                list={shownList}
                busy={actionBusy}
                error={actionError}
                onAct={act}
                part="actions"
              />
            ) : (
              <p>Aucune action tant que le classement n'est pas lu.</p>
            )}
          </div>
        </Sheet>
      ) : null}
      <p className="trending-disclaimer">{shownList?.disclaimer ?? DISCLAIMER}</p>
    </div>
  );
}

function copyHelp(list: TrendingList | null): string {
  const w = list?.copyWallet;
  return w
    ? `Pour une copie proportionnelle de ${w.capital.toLocaleString("fr-FR")} $, au levier ×${w.maxLeverage} au plus : mesuré sur les exécutions de chaque trader sur la période. Chaque colonne se lit seule ; aucune ne note le trader.`
    : "Ce que la copie de chaque trader demanderait à ton capital : chaque colonne se lit seule ; aucune ne note le trader.";
}

/** A row of the list as a phone cell. */
const RowCell = memo(function RowCell({
  row,
  sort,
  context,
  selected,
  onOpen,
}: {
  row: TrendingRow;
  sort: Sort;
  context: CellContext;
  selected: boolean;
  onOpen: (address: string) => void;
}) {
  const { title, second } = traderTitle(
    row.address,
    row.displayName,
    traderNames.lookup("hyperliquid", row.address),
  );
  const c = trendingCell(row, sort, context);
  return (
    <PhoneCell
      address={row.address}
      title={title}
      second={second}
      following={row.following}
      alerts={c.alerts}
      main={c.main}
      sub={c.main?.sub ?? null}
      facts={c.facts}
      note={c.note}
      selected={selected}
      onOpen={onOpen}
    />
  );
});

function CaptureLine({ list }: { list: TrendingList }) {
  const { capture, captureState } = list;
  if (captureState.state === "failed") {
    return (
      <Notice tone="warn">
        {capture
          ? `La capture du jour a échoué${captureState.error ? ` (${captureState.error})` : ""} : la liste montre celle du ${capture.day}.`
          : `La capture du classement a échoué${captureState.error ? ` : ${captureState.error}` : "."}`}
      </Notice>
    );
  }
  if (!capture) {
    return (
      <p>
        {captureState.state === "capturing"
          ? "Capture du classement public d'Hyperliquid en cours : la liste s'affiche dès qu'elle est terminée."
          : "Aucune capture du classement pour l'instant : le moteur en prend une à son démarrage, puis chaque jour."}
      </p>
    );
  }
  const kept = captureState.days.length;
  return (
    <p title="Liste triée et filtrée par toi : aucune note, aucune recommandation.">
      Données publiques d'{list.sourceLabel} · classement capturé le{" "}
      {dateTimeText(capture.capturedAt)} · {capture.rows} compte{capture.rows > 1 ? "s" : ""}
      {kept > 1 ? ` · ${kept} captures conservées` : ""}
    </p>
  );
}

function JobPanel({
  list,
  busy,
  error,
  onAct,
  part = "all",
}: {
  list: TrendingList;
  busy: boolean;
  error: string | null;
  onAct: (how: { more?: boolean; fresh?: boolean }) => void;
  /** The phone's sheets show the panel's pieces apart. */
  part?: "all" | "message" | "facts" | "actions";
}) {
  const { job, analysis, pool, rows, period } = list;
  const other =
    job.state === "running" && job.period !== null && job.period !== period ? job.period : null;
  const waiting = other !== null && job.queued.includes(period);
  const runningHere = job.state === "running" && job.period === period;
  const free = !runningHere && !waiting;
  const left = analysis
    ? rows.filter((r) => !r.analysis || r.analysis.analyzedAt < analysis.startedAt).length
    : rows.length;
  const poolLeft = analysis
    ? Math.max(0, Math.min(pool.size, rows.length) - (rows.length - left))
    : left;
  const then = other !== null ? " ensuite" : "";
  const lastDay = list.captureState.days.at(-1) ?? null;
  const newer = analysis && lastDay && lastDay > analysis.captureDay ? lastDay : null;
  const doneHere = analysis
    ? rows.filter((r) => r.analysis && r.analysis.analyzedAt >= analysis.startedAt)
    : [];
  if (rows.length === 0 && job.state !== "running") return null;
  const growBy = pool.step === null ? null : Math.min(pool.step, pool.max - pool.size);
  const d = Math.floor(job.done / 10) * 10;
  const message = (
    <p
      title={`${pool.description}${list.progression.available ? "" : " La colonne Progression reste vide jusque-là."}`}
    >
      {list.progression.message}
      {list.progression.available
        ? ""
        : " En attendant, la liste suit le rang du classement public de la période."}
    </p>
  );
  const facts = (
    <>
      {job.state === "running" ? (
        <ProgressPanel
          title="Analyse des traders"
          phase={
            other !== null
              ? `Le moteur analyse en ce moment le classement ${other} jours`
              : "Lecture de l'historique public de chaque trader, calculs par le code, sans IA"
          }
          step={job.current ? `en cours : ${abbreviatedAddress(job.current)}` : null}
          done={job.done}
          total={job.total}
          startedAt={job.startedAt}
          remaining={remainingMs(job.etaMs, Date.now())}
          note={
            [
              job.failed ? `${job.failed} échec${job.failed > 1 ? "s" : ""}` : null,
              runningNote(list),
            ]
              .filter(Boolean)
              .join(" · ") || null
          }
        />
      ) : !analysis ? (
        <p>
          {rows.length} trader{rows.length > 1 ? "s" : ""} à analyser.
        </p>
      ) : analysis.completedAt === null ? (
        <p
          title={`Sur le classement capturé le ${dayShown(analysis.captureDay)} : l'analyse reprend là où elle en est.`}
        >
          {rowsLeftLine(
            analysis.startedAt,
            job.period === period ? job.done : doneHere.length,
            job.period === period ? job.total : doneHere.length + poolLeft,
            job.period === period
              ? job.failed
              : doneHere.filter((r) => r.analysis?.status === "failed").length,
            poolLeft,
          )}
        </p>
      ) : (
        <p
          title={`Classement capturé le ${analysis.captureDay}. Les chiffres restent ceux de cette analyse jusqu'à ce que tu la relances.`}
        >
          {completeLine(analysis.startedAt, rows, analysis.startedAt)}
          {newer ? (
            <>
              {" "}
              Une capture plus récente existe, du {dayShown(newer)} : une nouvelle analyse repart de
              celle-ci.
            </>
          ) : null}
        </p>
      )}
      <p className="visually-hidden" aria-live="polite">
        {job.state === "running"
          ? other !== null
            ? `Analyse en cours sur le classement ${other} jours : ${d} traders analysés sur ${job.total}.`
            : `Analyse en cours : ${d} traders analysés sur ${job.total}.`
          : job.state === "done"
            ? `Analyse terminée : ${job.done} traders analysés.`
            : ""}
      </p>
    </>
  );
  const actions = (
    <>
      <div className="trending__actions">
        {free && (!analysis || (analysis.completedAt === null && poolLeft > 0)) ? (
          <button type="button" disabled={busy} onClick={() => onAct({})}>
            {busy
              ? "Démarrage…"
              : other !== null
                ? "Analyser cette période ensuite"
                : analysis
                  ? "Reprendre l'analyse"
                  : "Lancer l'analyse"}
          </button>
        ) : null}
        {free && analysis ? (
          <button type="button" disabled={busy} onClick={() => onAct({ fresh: true })}>
            {busy ? "Démarrage…" : `Réanalyser les traders${then}`}
          </button>
        ) : null}
        {free && analysis && analysis.completedAt !== null && pool.size < pool.max ? (
          <button type="button" disabled={busy} onClick={() => onAct({ more: true })}>
            {busy
              ? "Démarrage…"
              : growBy === null
                ? "Analyser plus de traders"
                : `Analyser ${growBy} de plus${then}`}
          </button>
        ) : null}
      </div>
      {error ? <Notice tone="error">{error}</Notice> : null}
    </>
  );
  if (part === "message") return message;
  if (part === "facts") return facts;
  if (part === "actions") return actions;
  return (
    <FoldableSection title="Données et analyse" defaultOpen={runningHere || !!error || !analysis}>
      {message}
      {facts}
      {actions}
    </FoldableSection>
  );
}

/** "Analyse du … : n trader(s) analysé(s)[, n échec(s)]." over the rows of this analysis. */
function completeLine(at: number, rows: readonly TrendingRow[], since: number): string {
  const done = rows.filter((r) => r.analysis && r.analysis.analyzedAt >= since);
  const failed = done.filter((r) => r.analysis?.status === "failed").length;
  const s = (n: number) => (n > 1 ? "s" : "");
  return `Analyse du ${dateTimeText(at)} : ${done.length} trader${s(done.length)} analysé${s(done.length)}${
    failed ? `, ${failed} échec${s(failed)}` : ""
  }.`;
}

const Row = memo(function Row({
  row,
  view,
  height,
  selected,
  current,
  listStartedAt,
  ranking,
  reference,
  arrived,
  onArrived,
  onOpen,
}: {
  row: TrendingRow;
  view: "performance" | "copy";
  height: number;
  selected: boolean;
  current: string | null;
  listStartedAt: number | null;
  ranking: string;
  reference: string;
  arrived: boolean;
  onArrived: (address: string) => void;
  names: number;
  onOpen: (address: string) => void;
}) {
  const privateName = traderNames.lookup("hyperliquid", row.address);
  const { title, second } = traderTitle(row.address, row.displayName, privateName);
  const x = row.analysis?.status === "ok" ? row.analysis.indicators : null;
  const older = row.analysis && listStartedAt !== null && row.analysis.analyzedAt < listStartedAt;
  const alerts = [...(row.analysis?.alerts ?? [])].sort((a, b) => b.impact - a.impact);
  const progress = progressionCell(row, ranking, reference);
  const cell = (
    v: string | null,
    help = "Impossible à calculer à partir des données publiques.",
  ) => <td title={v === null ? help : undefined}>{v ?? "—"}</td>;
  let figures: ReactElement;
  if (!x) {
    figures = (
      <td colSpan={view === "copy" ? 6 : 8} className="trending__wide">
        {row.analysis?.status === "failed"
          ? `Analyse impossible${row.analysis.error ? ` : ${row.analysis.error}` : ""}`
          : current === row.address
            ? " analyse en cours…"
            : "en attente d'analyse"}
      </td>
    );
  } else if (view === "copy") {
    const c = row.copy;
    figures = !c ? (
      <td colSpan={view === "copy" ? 6 : 8} className="trending__wide">
        Analysé avant ces mesures : « Réanalyser les traders » les calcule.
      </td>
    ) : !c.historyComplete ? (
      <td colSpan={view === "copy" ? 6 : 8} className="trending__wide">
        Toutes ses exécutions de la période n'ont pas pu être lues : une copie ne peut pas être
        rejouée.
      </td>
    ) : (
      <>
        {cell(
          c.copiableVolume === null
            ? null
            : `${percentage(c.copiableVolume)} · ${c.orders ?? 0} ordres`,
        )}
        {cell(c.aboveLeverage === null ? null : percentage(c.aboveLeverage))}
        {cell(
          c.isolatedShare === null ? null : percentage(c.isolatedShare),
          "Les modes de marge de ses marchés n'ont pas pu être lus : rien n'est supposé.",
        )}
        {cell(c.makerShare === null ? null : percentage(c.makerShare))}
        {cell(
          c.medianHoldingMs === null ? null : holdingTime(c.medianHoldingMs, true),
          "Aucun trade clôturé sur la période.",
        )}
        {cell(c.copyCostMonthly === null ? null : `${percentage(c.copyCostMonthly, 2)} par mois`)}
      </>
    );
  } else {
    figures = (
      <>
        {cell(
          x.weeksPositive === null || x.weeksCounted === 0
            ? null
            : `${x.weeksPositive} / ${x.weeksCounted}`,
        )}
        {cell(x.maxDrawdownPct === null ? null : drawdown(x.maxDrawdownPct))}
        {cell(x.avgLeverage === null ? null : leverage(x.avgLeverage))}
        {cell(
          x.riskPerTrade === null ? null : riskPerTrade(x.riskPerTrade),
          "Aucun trade perdant clôturé sur la période, ou une analyse d'avant le 24/10/2026 : « Réanalyser les traders » le calcule.",
        )}
        {cell(
          x.trades === null ? null : String(x.trades),
          "Trop d'exécutions pour les analyser ici : trades non comptés.",
        )}
        {cell(x.historyDays === null ? null : days(x.historyDays))}
        <td title={progress.help}>
          {progress.text}
          <small> rang {row.rank}</small>
        </td>
        {cell(
          row.activityChange === null ? null : signedPercentage(row.activityChange),
          "Pas de volume mesurable sur la période de référence.",
        )}
      </>
    );
  }
  return (
    <tr
      className={`trending__row${selected ? " trending__row--selected" : ""}${arrived ? " trending__row--arrived" : ""}`}
      style={{ height }}
      onAnimationEnd={() => onArrived(row.address)}
      onClick={() => onOpen(row.address)}
    >
      <th scope="row">
        <button
          type="button"
          className="trending__open"
          data-address={row.address}
          aria-pressed={selected}
          onClick={(e) => {
            e.stopPropagation();
            onOpen(row.address);
          }}
        >
          <strong>{title}</strong>
        </button>
        {second ? <small> {second}</small> : null}
        {row.following ? <em> Suivi</em> : null}
        {older && row.analysis ? (
          <small
            title={`Chiffres de l'analyse du ${dateTimeText(row.analysis.analyzedAt)}, antérieure à celle de la liste : ils seront remplacés quand ce trader sera réanalysé.`}
          >
            {" "}
            chiffres du {dateText(row.analysis.analyzedAt)}
            {current === row.address ? " réanalyse en cours…" : ""}
          </small>
        ) : null}
      </th>
      <td>
        {compactDollars(row.periodPnl, true)}
        {row.periodRoi !== null ? <small> ROI {signedPercentage(row.periodRoi)}</small> : null}
      </td>
      {figures}
      <td title={alerts.map((a) => a.label).join(" · ") || undefined}>
        {!row.analysis
          ? "…"
          : alerts.length === 0
            ? "—"
            : `${alerts[0]?.label}${alerts.length > 1 ? ` +${alerts.length - 1}` : ""}`}
      </td>
    </tr>
  );
});

function FollowBand({
  follows,
  onOpen,
  onUnfollowed,
  phone = false,
}: {
  /** On the phone the chips only open the sheet, where the trader is unfollowed. */
  phone?: boolean;
  follows: readonly Follow[];
  onOpen: (address: string) => void;
  onUnfollowed: () => void;
}) {
  const [asking, setAsking] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (follows.length === 0) return null;
  const nameOf = (a: string) => traderNames.lookup("hyperliquid", a) ?? abbreviatedAddress(a);
  const latest = follows
    .flatMap((f) => f.alerts.map((a) => ({ ...a, address: f.address })))
    .sort((a, b) => b.day.localeCompare(a.day))
    .slice(0, 4);
  return (
    <section className="trending__follows" aria-label="Tes traders suivis">
      <h2 title="Leurs indicateurs de risque sont recalculés chaque jour, avec une alerte s'ils se dégradent.">
        Tes traders suivis · {follows.length}
      </h2>
      <ul>
        {follows.map((f) => (
          <li key={f.address}>
            <button type="button" onClick={() => onOpen(f.address)}>
              {nameOf(f.address)}
              {f.alerts.length ? ` · ${f.alerts.length}` : ""}
            </button>
            {phone ? null : asking === f.address ? (
              <span>
                Ne plus suivre {nameOf(f.address)} ? Ses relevés et ses alertes seront oubliés.
                <button
                  type="button"
                  disabled={busy}
                  onClick={async () => {
                    setBusy(true);
                    setError(null);
                    try {
                      await setFollowing(apiClient, "hyperliquid", f.address, false);
                      setAsking(null);
                      onUnfollowed();
                    } catch (e) {
                      setError(errorText(e) || "Le trader n'a pas pu être retiré.");
                    } finally {
                      setBusy(false);
                    }
                  }}
                >
                  {busy ? "Arrêt…" : "Ne plus suivre"}
                </button>
                <button type="button" onClick={() => setAsking(null)}>
                  Annuler
                </button>
              </span>
            ) : (
              <button
                type="button"
                aria-label={`Ne plus suivre ${nameOf(f.address)}`}
                onClick={() => setAsking(f.address)}
              >
                Ne plus suivre
              </button>
            )}
          </li>
        ))}
      </ul>
      {latest.length ? (
        <ul>
          {latest.map((a) => (
            <li key={`${a.address}-${a.day}-${a.kind}`}>
              {a.day} · {nameOf(a.address)} {a.text}
            </li>
          ))}
        </ul>
      ) : null}
      {error ? <Notice tone="error">{error}</Notice> : null}
    </section>
  );
}

/** A number typed the French way: spaces dropped, comma as point; null when empty. */
export function readNumberInput(textValue: string, signedField = false): number | null | "invalid" {
  const t = textValue.replace(/\s/g, "").replace(",", ".").replace("−", "-");
  if (t === "") return null;
  const pattern = signedField ? /^[+-]?\d+(\.\d+)?$/ : /^\d+(\.\d+)?$/;
  return pattern.test(t) ? Number(t) : "invalid";
}

function NumberField({
  label,
  value,
  onCommit,
  min,
  max,
  emptiable = true,
  signedField = false,
  unit,
  help,
}: {
  help?: string;
  label: string;
  value: number | null;
  onCommit: (v: number | null) => void;
  min?: number;
  max?: number;
  emptiable?: boolean;
  signedField?: boolean;
  unit?: string;
}) {
  const [textValue, setText] = useState(value === null ? "" : String(value).replace(".", ","));
  const [invalid, setInvalid] = useState(false);
  return (
    <label
      className={invalid ? "trending-field trending-field--invalid" : "trending-field"}
      title={help}
    >
      {label}
      <input
        inputMode="decimal"
        value={textValue}
        placeholder={emptiable ? "—" : undefined}
        aria-invalid={invalid}
        onChange={(e) => {
          setText(e.target.value);
          const v = readNumberInput(e.target.value, signedField);
          const ok =
            v !== "invalid" &&
            (v === null
              ? emptiable
              : (min === undefined || v >= min) && (max === undefined || v <= max));
          setInvalid(!ok);
          if (ok) onCommit(v);
        }}
      />
      {unit ? <span>{unit}</span> : null}
    </label>
  );
}

type FilterProps = {
  filters: Filters;
  wallet: CopyWallet;
  copy: boolean;
  onChange: (f: Filters) => void;
  onWallet: (w: CopyWallet) => void;
  onReset: () => void;
};

function FiltersFold(props: FilterProps) {
  return (
    <FoldableSection
      title="Filtres"
      meta={filterSummary(props.filters)}
      defaultOpen={false}
      keepMounted
    >
      <FilterFields {...props} />
    </FoldableSection>
  );
}

/** The filters' fields, in the desktop fold and in the phone's filters sheet. */
export function FilterFields({
  filters,
  wallet,
  copy,
  onChange,
  onWallet,
  onReset,
  phone = false,
}: FilterProps & { phone?: boolean }) {
  const set = (change: Partial<Filters>) => onChange({ ...filters, ...change });
  const classes = (
    <fieldset
      className="trending__classes"
      title="Garde les traders qui tradent au moins un de ces types de marchés. Une analyse d'avant le 24/10/2026 ne les connaît pas : « Réanalyser les traders » les calcule."
    >
      <legend>Marchés tradés</legend>
      {MARKET_CATEGORIES.map((c) => (
        <label key={c}>
          <input
            type="checkbox"
            checked={filters.classes.includes(c)}
            onChange={(e) =>
              set({
                classes: MARKET_CATEGORIES.filter((k) =>
                  k === c ? e.target.checked : filters.classes.includes(k),
                ),
              })
            }
          />
          {CATEGORY_LABELS[c]}
        </label>
      ))}
    </fieldset>
  );
  return (
    <>
      {phone ? <h3>Le trader</h3> : null}
      <div className="trending__filters">
        <label>
          <input
            type="checkbox"
            checked={filters.historyEnabled}
            onChange={(e) => set({ historyEnabled: e.target.checked })}
          />
          Historique ≥
        </label>
        <NumberField
          label=""
          value={filters.minHistoryDays}
          emptiable={false}
          min={0}
          unit="j"
          onCommit={(v) => set({ minHistoryDays: v ?? 0 })}
        />
        <label>
          <input
            type="checkbox"
            checked={filters.tradesEnabled}
            onChange={(e) => set({ tradesEnabled: e.target.checked })}
          />
          Trades ≥
        </label>
        <NumberField
          label=""
          value={filters.minTrades}
          emptiable={false}
          min={0}
          onCommit={(v) => set({ minTrades: v ?? 0 })}
        />
        <NumberField
          label="Drawdown max ≤"
          value={filters.maxDrawdownPct}
          min={0}
          unit="%"
          onCommit={(v) => set({ maxDrawdownPct: v })}
        />
        <NumberField
          label="Levier moyen ≤ ×"
          value={filters.maxAvgLeverage}
          min={0}
          onCommit={(v) => set({ maxAvgLeverage: v })}
        />
        <NumberField
          label="Risque par trade ≤"
          value={filters.maxRiskPct}
          min={0}
          unit="%"
          onCommit={(v) => set({ maxRiskPct: v })}
        />
        <label title="Garde les traders dont l'un des actifs principaux est dans cette liste, séparée par des virgules.">
          Actifs tradés
          <input
            value={filters.assets}
            maxLength={200}
            placeholder="BTC, ETH"
            onChange={(e) => set({ assets: e.target.value })}
          />
        </label>
        <NumberField
          label="Activité ≥"
          value={filters.minActivityPct}
          signedField
          unit="%"
          onCommit={(v) => set({ minActivityPct: v })}
        />
        {copy ? (
          <CopyLimits filters={filters} wallet={wallet} onChange={onChange} onWallet={onWallet} />
        ) : null}
        {phone ? null : classes}
        {phone ? null : (
          <button type="button" title="Revient au tri et aux filtres par défaut." onClick={onReset}>
            Réinitialiser
          </button>
        )}
      </div>
      {phone ? classes : null}
    </>
  );
}

/** The copy's capital, leverage and five limits: above the table on the desktop, in the sheet on the phone. */
function CopyLimits({
  filters,
  wallet,
  onChange,
  onWallet,
}: Pick<FilterProps, "filters" | "wallet" | "onChange" | "onWallet">) {
  const set = (change: Partial<Filters>) => onChange({ ...filters, ...change });
  return (
    <>
      <p className="trending__copy-help">
        Mesuré sur les exécutions de chaque trader sur la période, pour une copie proportionnelle de
        ce capital ; chaque critère se lit seul, aucune note ne les additionne.
      </p>
      <NumberField
        label="Capital"
        help="Capital que tu engagerais, en dollars, de 10 à 1 milliard"
        value={wallet.capital}
        emptiable={false}
        min={10}
        max={1e9}
        onCommit={(v) => v !== null && onWallet({ ...wallet, capital: v })}
      />
      <NumberField
        label="Levier max ×"
        help="Levier maximal de ta copie, de 1 à 50"
        value={wallet.maxLeverage}
        emptiable={false}
        min={1}
        max={50}
        onCommit={(v) => v !== null && onWallet({ ...wallet, maxLeverage: v })}
      />
      <NumberField
        label="Volume copiable ≥"
        value={filters.minCopiablePct}
        min={0}
        unit="%"
        onCommit={(v) => set({ minCopiablePct: v })}
      />
      <NumberField
        label="Au-dessus de ton levier ≤"
        value={filters.maxAboveLeveragePct}
        min={0}
        unit="%"
        onCommit={(v) => set({ maxAboveLeveragePct: v })}
      />
      <NumberField
        label="Marge isolée ≤"
        value={filters.maxIsolatedPct}
        min={0}
        unit="%"
        onCommit={(v) => set({ maxIsolatedPct: v })}
      />
      <NumberField
        label="Part maker ≤"
        value={filters.maxMakerPct}
        min={0}
        unit="%"
        onCommit={(v) => set({ maxMakerPct: v })}
      />
      <NumberField
        label="Coût de copie ≤"
        value={filters.maxCopyCostPct}
        min={0}
        unit="% / mois"
        onCommit={(v) => set({ maxCopyCostPct: v })}
      />
    </>
  );
}
