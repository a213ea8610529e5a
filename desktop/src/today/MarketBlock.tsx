import { useState } from "react";
import { fallbackMarketEntry, marketCategoryLabel } from "../foundation/markets/marketEntry";
import { useMarketDirectory } from "../foundation/markets/useMarketDirectory";
import { apiClient } from "../foundation/service";
import { SkeletonText } from "../kit/Skeleton";
import { blockError, useBlockPoll } from "./blockPoll";
import { readBoardCall, readDexBoardsCall, readMoversCall } from "./dailyCalls";
import type { BoardRecord, DexBoardRecord, Mover, MoversRecord } from "./dailyRecords";
import { MarketCharts } from "./MarketCharts";
import { byCategory, countedMarkets, direction, dollars, percentText } from "./marketFigures";
import { parisTime } from "./parisTime";

const changeText = (p: number) =>
  `${p > 0 ? "+" : p < 0 ? "\u2212" : ""}${Math.abs(p).toFixed(2).replace(".", ",")}\u00a0%`;

const marketsWord = (n: number) => (n > 1 ? `${n} marchés principaux` : `${n} marché principal`);

function MoverRow({ m }: { m: Mover }) {
  const dir = m.change24h ? direction(m.change24h) : "flat";
  return (
    <li className="today-mover">
      <span className="today-icon" aria-hidden="true">
        {m.symbol.slice(0, 1)}
      </span>
      {m.url ? (
        <a
          href={m.url}
          target="_blank"
          rel="noreferrer noopener"
          title={`${m.name} sur CoinGecko · rang ${m.rank}`}
        >
          {m.symbol}
        </a>
      ) : (
        <strong>{m.symbol}</strong>
      )}
      <span className="today-muted">{m.name}</span>
      <span className={`today-change today-${dir}`}>
        {m.change24h ? percentText(m.change24h) : "—"}
      </span>
    </li>
  );
}

export function MarketBlock({ wide }: { wide: boolean }) {
  const board = useBlockPoll<BoardRecord>(
    "today:board",
    (s) => readBoardCall(apiClient, s),
    () => 60_000,
    60_000,
  );
  const movers = useBlockPoll<MoversRecord>(
    "today:movers",
    (s) => readMoversCall(apiClient, s),
    () => 300_000,
    300_000,
  );
  const dexes = useBlockPollEnabled(wide);
  const directory = useMarketDirectory();
  const [charts, setCharts] = useState(false);
  const entryOf = (coin: string) => directory?.entries.get(coin) ?? fallbackMarketEntry(coin);
  const b = board.value;
  const mv = movers.value;
  const dexMarkets = dexes.value?.dexes.flatMap((d) => d.markets) ?? [];
  const all = b ? countedMarkets([...b.markets, ...(wide ? dexMarkets : [])], entryOf) : [];
  const main = all.filter((m) => !m.hip3);
  const hip3 = all.filter((m) => m.hip3);
  const totalVolume = all.reduce((s, m) => s + m.volume, 0);
  const share = (v: number) => {
    const p = totalVolume > 0 ? (v / totalVolume) * 100 : 0;
    return p < 0.1 ? "< 0,1\u00a0%" : `${p.toFixed(1).replace(".", ",")}\u00a0%`;
  };
  const dexCount = dexes.value?.dexes.filter((d) => d.markets.length > 0).length ?? 0;
  const oldestDex = Math.min(
    ...(dexes.value?.dexes.map((d) => d.fetchedMs ?? Number.POSITIVE_INFINITY) ?? []),
  );
  const dexFailed =
    dexes.error !== null || (dexes.value?.dexes.some((d) => d.error !== null) ?? false);
  const hip3Label =
    dexes.value && Number.isFinite(oldestDex)
      ? `${dexCount} dex HIP-3 ${parisTime(oldestDex)}${dexFailed ? " (lecture en échec)" : ""}`
      : null;
  const source = b?.fetchedMs
    ? `Hyperliquid ${parisTime(b.fetchedMs)}${hip3Label ? ` · ${hip3Label}` : ""}`
    : "Hyperliquid";

  return (
    <section className="today-block today-market" aria-labelledby="today-market-title">
      <h2 id="today-market-title">Le marché · 24 h</h2>
      {!b ? (
        board.error ? (
          <p className="today-error">
            État du marché indisponible pour l'instant. {blockError(board.error)}
          </p>
        ) : (
          <SkeletonText lines={3} />
        )
      ) : b.fetchedMs === null ? (
        <p className="today-error">
          Hyperliquid ne donne pas ses marchés pour l'instant. {b.error ?? ""}
        </p>
      ) : b.counted === 0 ? (
        <p className="today-muted">
          Aucun marché d'Hyperliquid échangé sur 24 h dans le dernier instantané.
        </p>
      ) : (
        <div
          className="today-breadth"
          title={`Variation de chaque marché principal d'Hyperliquid par rapport à son prix de référence d'environ 24 h plus tôt, arrondie à 0,01 % : stable à 0,00 %. Seuls comptent les marchés qui ont ce prix de référence et du volume sur 24 h. Les marchés principaux sont ceux d'Hyperliquid lui-même : ceux des dex HIP-3 n'y sont pas. ${b.listed} marchés cotés dans l'instantané, dont ${b.counted} comptés.`}
        >
          <p>
            <span className="today-up">▲ {b.up} en hausse</span> ·{" "}
            <span className="today-down">▼ {b.down} en baisse</span> · {b.flat} stable
            {b.flat > 1 ? "s" : ""}
          </p>
          <div className="today-bar" aria-hidden="true">
            <span className="today-bar-up" style={{ flexGrow: b.up }} />
            <span className="today-bar-flat" style={{ flexGrow: b.flat }} />
            <span className="today-bar-down" style={{ flexGrow: b.down }} />
          </div>
          <p className="today-muted">
            Sur {marketsWord(b.counted)} d'Hyperliquid · volume {dollars(b.volume24hUsd)}
          </p>
        </div>
      )}
      {wide && all.length > 0 ? (
        <table className="today-categories">
          <thead>
            <tr>
              <th scope="col">Catégorie</th>
              <th scope="col">Hausse · baisse</th>
              <th scope="col">Volume</th>
              <th scope="col">Plus forte hausse</th>
              <th scope="col">Plus forte baisse</th>
            </tr>
          </thead>
          {[
            { title: "Marchés principaux d'Hyperliquid", rows: byCategory(main), hip: false },
            { title: `Marchés HIP-3 · ${dexCount} dex`, rows: byCategory(hip3), hip: true },
          ].map((group) =>
            group.rows.length === 0 ? null : (
              <tbody key={group.title}>
                <tr>
                  <th colSpan={5} scope="rowgroup">
                    {group.title}
                  </th>
                </tr>
                {group.rows.map((r) => (
                  <tr key={r.category}>
                    <td>
                      {marketCategoryLabel[r.category]}
                      {group.hip && byCategory(main).some((m) => m.category === r.category)
                        ? " · HIP-3"
                        : ""}
                    </td>
                    <td>
                      ▲ {r.up} · ▼ {r.down}
                    </td>
                    <td>{share(r.volume)}</td>
                    <td>{r.best ? `${r.best.name} ${changeText(r.best.percent)}` : "—"}</td>
                    <td>{r.worst ? `${r.worst.name} ${changeText(r.worst.percent)}` : "—"}</td>
                  </tr>
                ))}
              </tbody>
            ),
          )}
        </table>
      ) : null}
      <h3>Plus fortes variations · top {mv?.universe ?? 100}</h3>
      {!mv ? (
        movers.error ? (
          <p className="today-error">
            Variations indisponibles pour l'instant. {blockError(movers.error)}
          </p>
        ) : (
          <SkeletonText lines={3} />
        )
      ) : mv.compared === null ? (
        <p className="today-error">CoinGecko ne répond pas pour l'instant. {mv.error ?? ""}</p>
      ) : mv.gainers.length + mv.losers.length === 0 ? (
        <p className="today-muted">Aucune variation sur 24 h.</p>
      ) : (
        <ul className="today-movers">
          {[...mv.gainers, ...mv.losers].map((m) => (
            <MoverRow key={m.id} m={m} />
          ))}
        </ul>
      )}
      {wide && b ? (
        <button type="button" className="today-button" onClick={() => setCharts(true)}>
          Graphiques
        </button>
      ) : null}
      <p className="today-foot">
        <span title={`Hyperliquid (${b?.network ?? ""}), instantané de tous ses marchés.`}>
          Hyperliquid {b?.fetchedMs ? parisTime(b.fetchedMs) : ""}
          {board.error || b?.error ? " (lecture en échec)" : ""}
        </span>
        {wide && hip3Label ? (
          <span
            title={`Les marchés des dex HIP-3 d'Hyperliquid : ${dexes.value?.dexes.map((d) => d.deployer).join(", ")}.${
              dexes.value?.dexes
                .filter((d) => d.error)
                .map((d) => `\n${d.deployer} : ${d.error}`)
                .join("") ?? ""
            }`}
          >
            {" "}
            · {hip3Label}
          </span>
        ) : null}
        {mv ? (
          <>
            {" · "}
            <a
              href={mv.attributionUrl}
              target="_blank"
              rel="noreferrer noopener"
              title={`Parmi les ${mv.universe} premières cryptos par capitalisation, une fois retirés les stablecoins et actifs tokenisés${mv.excluded > 0 ? ` (${mv.excluded} dans le top ${mv.universe} de CoinGecko)` : ""} ; variation sur 24 h donnée par CoinGecko. ${mv.attribution}${mv.fetchedMs ? `, lu à ${parisTime(mv.fetchedMs)}.` : "."}`}
            >
              CoinGecko {mv.fetchedMs ? parisTime(mv.fetchedMs) : ""}
            </a>
            {movers.error || mv.error ? " (lecture en échec)" : ""}
          </>
        ) : null}
      </p>
      {charts && b ? (
        <MarketCharts
          markets={all}
          source={source}
          mainCount={main.length}
          hip3Count={hip3.length}
          onClose={() => setCharts(false)}
        />
      ) : null}
    </section>
  );
}

function useBlockPollEnabled(enabled: boolean) {
  const poll = useBlockPoll<DexBoardRecord>(
    enabled ? "today:dexes" : "today:dexes:off",
    (s) => readDexBoardsCall(apiClient, s),
    () => 300_000,
    300_000,
  );
  return enabled ? poll : { ...poll, value: undefined, error: null };
}
