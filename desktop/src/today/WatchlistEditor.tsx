import { useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import {
  fallbackMarketEntry,
  MARKET_CATEGORIES,
  type MarketCategory,
  type MarketEntry,
  marketCategoryLabel,
} from "../foundation/markets/marketEntry";
import { useMarketDirectory } from "../foundation/markets/useMarketDirectory";
import { apiClient } from "../foundation/service";
import { saveWatchlist } from "./dailyCalls";
import type { QuotesRecord } from "./dailyRecords";
import { WatchRow } from "./WatchRow";
import { WatchlistSaves } from "./watchlistSaves";

const PLACEHOLDERS: Record<MarketCategory, string> = {
  crypto: "Ajouter : SOL, HYPE…",
  stocks: "Ajouter : Tesla, Nvidia…",
  indices: "Ajouter : S&P 500, Japon 225…",
  metals: "Ajouter : or, argent…",
  energy: "Ajouter : pétrole, gaz…",
  forex: "Ajouter : EUR/USD…",
  etf: "Ajouter : semi-conducteurs, Corée…",
  rates: "Ajouter : taux à 10 ans…",
  other: "Ajouter un marché…",
};

const EMPTY: Record<MarketCategory, string> = {
  crypto: "Aucune crypto dans ta liste : ajoute celles que tu suis.",
  stocks: "Aucune action dans ta liste : ajoute celles que tu suis.",
  indices: "Aucun indice dans ta liste : ajoute ceux que tu suis.",
  metals: "Aucun métal dans ta liste : ajoute ceux que tu suis.",
  energy: "Aucune énergie dans ta liste : ajoute celles que tu suis.",
  forex: "Aucune paire de devises dans ta liste : ajoute celles que tu suis.",
  etf: "Aucun ETF dans ta liste : ajoute ceux que tu suis.",
  rates: "Aucun taux dans ta liste : ajoute ceux que tu suis.",
  other:
    "Aucun de ces marchés dans ta liste : leur déployeur n'en publie pas encore la description.",
};

export type EntryOf = (coin: string) => MarketEntry;

/** A coin's entry: the service's, the directory's, else the one shared fallback. */
export function useEntryOf(record: QuotesRecord | undefined): EntryOf {
  const directory = useMarketDirectory();
  return useMemo(() => {
    const own = new Map((record?.markets ?? []).map((m) => [m.coin, m]));
    return (coin: string) =>
      own.get(coin) ?? directory?.entries.get(coin) ?? fallbackMarketEntry(coin);
  }, [record, directory]);
}

type Props = {
  readonly record: QuotesRecord;
  /** Told of every saved list, so the block's poller shows it at once. */
  readonly onSaved: (record: QuotesRecord) => void;
  readonly failed?: boolean;
  readonly lastError?: string | null;
};

/**
 * The whole watchlist with a tab per category and its editing tools. Saves run one after the
 * other, each over the list the previous one left.
 */
export function WatchlistEditor({ record, onSaved, failed = false, lastError = null }: Props) {
  const entryOf = useEntryOf(record);
  const directory = useMarketDirectory();
  const [tab, setTab] = useState<MarketCategory>("crypto");
  const [editing, setEditing] = useState(false);
  const [pending, setPending] = useState(0);
  const [note, setNote] = useState<string | null>(null);
  const saves = useRef<WatchlistSaves<QuotesRecord> | null>(null);
  if (!saves.current) {
    saves.current = new WatchlistSaves(
      record.coins,
      (coins) => saveWatchlist(apiClient, coins),
      (r) => r.coins,
    );
  }
  useEffect(() => {
    if (pending === 0) saves.current?.sync(record.coins);
  }, [record, pending]);

  const change = (edit: (coins: readonly string[]) => readonly string[]) => {
    setPending((n) => n + 1);
    setNote(null);
    saves.current
      ?.change(edit)
      .then(onSaved)
      .catch((error) => setNote(errorText(error)))
      .finally(() => setPending((n) => n - 1));
  };

  const shownCoins = pending > 0 ? (saves.current?.coins ?? record.coins) : record.coins;
  const inTab = shownCoins.filter((c) => entryOf(c).category === tab);
  const quotes = new Map(record.quotes.map((q) => [q.coin, q]));
  const defaults = record.defaults.filter((c) => entryOf(c).category === tab);
  const atDefaults = defaults.length === inTab.length && defaults.every((c, i) => inTab[i] === c);
  const choices = (directory?.source ?? [])
    .filter((m) => m.category === tab && !shownCoins.includes(m.coin))
    .sort((a, b) => b.volume24hUsd - a.volume24hUsd);
  const full = inTab.length >= record.max;
  const label = marketCategoryLabel[tab];
  const dexNames = [...new Set(inTab.map((c) => entryOf(c).dex).filter((d) => d !== ""))];
  const sources = dexNames.map((d) => record.dexes[d]).filter((d) => d !== undefined);
  const oldest = Math.min(
    ...(tab === "crypto"
      ? [record.fetchedMs ?? Number.NaN]
      : sources.map((s) => s.fetchedMs ?? Number.NaN)),
  );
  const sourceFailed =
    tab === "crypto" ? record.error !== null : sources.some((s) => s.error !== null);
  const neverRead =
    tab === "crypto"
      ? record.fetchedMs === null && record.error !== null
        ? `Hyperliquid ne donne pas ses prix pour l'instant.`
        : null
      : sources.find((s) => s.fetchedMs === null && s.error !== null)
        ? `${sources.find((s) => s.fetchedMs === null)?.source} ne donne pas ses prix pour l'instant.`
        : null;
  const sourceTitle =
    (tab === "crypto"
      ? "Prix mark des marchés perpétuels d'Hyperliquid ; variation par rapport au prix de référence d'environ 24 h plus tôt, donné par Hyperliquid"
      : "Prix mark des marchés perpétuels que des tiers déploient sur Hyperliquid (HIP-3), qui suivent le cours de chaque actif ; variation par rapport au prix de référence d'environ 24 h plus tôt, donné par Hyperliquid. Hors des heures du marché d'origine (nuits, week-ends, jours fériés), le déployeur fixe le prix par son propre mécanisme : la variation peut alors s'écarter de celle du marché d'origine") +
    ` (${record.network}).` +
    (failed && lastError ? ` Dernière demande au moteur en échec : ${lastError}` : "");
  const editable = editing || inTab.length === 0;

  return (
    <div className="today-watchlist">
      <div className="today-tabs" role="tablist" aria-label="Catégories">
        {MARKET_CATEGORIES.map((c) => (
          <button
            key={c}
            type="button"
            role="tab"
            aria-selected={c === tab}
            className="today-tab"
            onClick={() => setTab(c)}
          >
            {marketCategoryLabel[c]}
          </button>
        ))}
      </div>
      {neverRead ? <p className="today-warning">{neverRead}</p> : null}
      {inTab.length === 0 ? <p className="today-empty">{EMPTY[tab]}</p> : null}
      <ul className="today-rows">
        {inTab.map((coin, i) => (
          <WatchRow
            key={coin}
            coin={coin}
            index={i}
            entry={entryOf(coin)}
            quote={quotes.get(coin)}
            missing={record.missing.includes(coin)}
            onRemove={
              editing ? () => change((coins) => coins.filter((c) => c !== coin)) : undefined
            }
          />
        ))}
      </ul>
      {editable ? (
        <div className="today-edit">
          {directory === null ? (
            <p className="today-muted">Les marchés d'Hyperliquid se chargent…</p>
          ) : choices.length === 0 ? (
            <p className="today-muted">
              Tous les marchés de cette catégorie sont déjà dans ta liste.
            </p>
          ) : (
            <select
              aria-label={`Ajouter un marché à l'onglet ${label}`}
              disabled={pending > 0 || full}
              value=""
              onChange={(e) => {
                const coin = e.target.value;
                if (coin) change((coins) => (coins.includes(coin) ? coins : [...coins, coin]));
              }}
            >
              <option value="">
                {full ? `${record.max} marchés au plus par catégorie` : PLACEHOLDERS[tab]}
              </option>
              {choices.map((m) => (
                <option key={m.coin} value={m.coin}>
                  {m.name}
                </option>
              ))}
            </select>
          )}
          <p className="today-foot">
            {inTab.length} / {record.max}
            {atDefaults ? null : (
              <button
                type="button"
                className="today-link"
                onClick={() =>
                  change((coins) => [
                    ...coins.filter((c) => entryOf(c).category !== tab),
                    ...defaults,
                  ])
                }
              >
                {defaults.length > 0 ? "Liste par défaut" : "Vider l'onglet"}
              </button>
            )}
          </p>
        </div>
      ) : null}
      {inTab.length > 0 ? (
        <button type="button" className="today-button" onClick={() => setEditing((e) => !e)}>
          {editing ? "Terminé" : "Modifier"}
        </button>
      ) : null}
      {note ? (
        <p className="today-error" role="alert">
          {note}
        </p>
      ) : null}
      <p className="today-source" title={sourceTitle}>
        <span
          className={
            sourceFailed || failed ? "today-dot today-dot-warn" : "today-dot today-dot-live"
          }
          aria-hidden="true"
        />
        {tab === "crypto"
          ? "Hyperliquid"
          : `${sources.map((s) => s.source).join(", ")} · Hyperliquid`}
        {Number.isFinite(oldest)
          ? ` · ${new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit" }).format(oldest)}`
          : ""}
        {failed
          ? " · lecture du moteur en échec, prix précédents"
          : sourceFailed
            ? " · lecture en échec, prix précédents"
            : ""}
      </p>
    </div>
  );
}
