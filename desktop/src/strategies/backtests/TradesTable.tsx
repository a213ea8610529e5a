import { Fragment, useRef, useState } from "react";
import { NBSP } from "../../kit/formats/frenchText";
import { fixed, signed } from "../../kit/formats/numberFormats";
import type { StrategyType } from "../strategyEnums";
import { exitReasonShort, sideLabel } from "../strategyLabels";
import { TRADES_PER_PAGE } from "./backtestConstants";
import { commonPriceDecimals } from "./priceDecimals";
import { toneClass } from "./RunRow";
import { moneyText, noTradeSentence, pctText } from "./reportTexts";
import type { RunResult } from "./runRecords";
import { pageCount, pageOf, tradesTitle } from "./tradePages";
import { utcDay, utcDayTime } from "./utcTime";

type Props = {
  result: RunResult;
  type: StrategyType | null;
  /** Opens the replay on a trade, by its number (1-based). */
  onReplay: (n: number) => void;
};

function Pager({
  page,
  pages,
  onTurn,
}: {
  page: number;
  pages: number;
  onTurn: (page: number) => void;
}) {
  if (pages <= 1) return null;
  return (
    <div className="run-trades__pager">
      <button
        type="button"
        className="kit-link-button"
        disabled={page <= 1}
        onClick={() => onTurn(page - 1)}
      >
        ← Précédents
      </button>
      <span className="figure">
        {page} / {pages}
      </span>
      <button
        type="button"
        className="kit-link-button"
        disabled={page >= pages}
        onClick={() => onTurn(page + 1)}
      >
        Suivants →
      </button>
    </div>
  );
}

/** The run's trades, in pages of 50, prices with one number of decimals for the whole table. */
export function TradesTable({ result, type, onReplay }: Props) {
  const [page, setPage] = useState(1);
  const top = useRef<HTMLDivElement>(null);
  const { trades, verificationFromMs } = result;
  const title = (
    <h3
      className="run-trades__title"
      title="Heures en UTC. R : le résultat en multiples du risque pris entre l'entrée et le stop. Net : après les frais et le funding du trade. « Rejouer » ouvre le trade dans le replay, avec les conditions qui l'ont déclenché."
    >
      {tradesTitle(result.tradeCount, trades.length)}
    </h3>
  );
  if (trades.length === 0) {
    return (
      <section className="run-trades">
        {title}
        <p className="run-no-trade">{noTradeSentence(type)}</p>
      </section>
    );
  }
  const pages = pageCount(trades.length);
  const decimals = commonPriceDecimals(trades);
  const price = (value: number) => fixed(value, decimals);
  const withTarget = trades.some((trade) => trade.target !== null);
  const withRisk = trades.some((trade) => trade.riskPct !== null);
  const firstVerified =
    verificationFromMs === null
      ? -1
      : trades.findIndex((trade) => trade.openedAt >= verificationFromMs);
  const offset = (page - 1) * TRADES_PER_PAGE;
  const columns = 8 + (withTarget ? 1 : 0) + (withRisk ? 1 : 0);
  const turn = (next: number) => {
    setPage(next);
    top.current?.scrollIntoView?.({ block: "start" });
  };

  return (
    <section className="run-trades">
      <div ref={top} />
      {title}
      <Pager page={page} pages={pages} onTurn={turn} />
      <div className="run-trades__scroll">
        <table className="run-trades__table">
          <thead>
            <tr>
              <th scope="col">N°</th>
              <th scope="col">Entrée (UTC)</th>
              <th scope="col" title="L'entrée des règles qui l'a ouvert.">
                Sens
              </th>
              <th scope="col">Stop</th>
              {withTarget ? <th scope="col">Objectif</th> : null}
              {withRisk ? (
                <th
                  scope="col"
                  title="Ce que le stop aurait coûté, avant frais, en % du capital avant le trade."
                >
                  Risque
                </th>
              ) : null}
              <th scope="col">Sortie (UTC)</th>
              <th scope="col">R</th>
              <th scope="col">Net</th>
              <th scope="col">
                <span className="visually-hidden">Replay</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {pageOf(trades, page).map((trade, row) => {
              const index = offset + row;
              const n = index + 1;
              return (
                <Fragment key={n}>
                  {index === firstVerified && verificationFromMs !== null ? (
                    <tr className="run-trades__separator">
                      <td colSpan={columns}>
                        Vérification · à partir du {utcDay(verificationFromMs)}
                      </td>
                    </tr>
                  ) : null}
                  <tr
                    className="run-trades__row"
                    style={{ animationDelay: `${Math.min(row, 12) * 20}ms` }}
                  >
                    <td className="figure">{n}</td>
                    <td>
                      <span className="figure">{utcDayTime(trade.openedAt)}</span>
                      <span className="run-trades__under figure">{price(trade.entryPrice)}</span>
                    </td>
                    <td>
                      {sideLabel[trade.side]}
                      <span
                        className="run-trades__under"
                        title="L'entrée des règles qui l'a ouvert."
                      >
                        {trade.entryId}
                      </span>
                    </td>
                    <td className="figure">{price(trade.stop)}</td>
                    {withTarget ? (
                      <td className="figure">
                        {trade.target === null ? "–" : price(trade.target)}
                      </td>
                    ) : null}
                    {withRisk ? (
                      <td className="figure">
                        {trade.riskPct === null ? "–" : pctText(trade.riskPct)}
                        {trade.capped ? (
                          <span title="Le levier maximal a réduit la position : moins de risque que demandé.">
                            {" ↓"}
                          </span>
                        ) : null}
                      </td>
                    ) : null}
                    <td>
                      <span className="figure">{utcDayTime(trade.closedAt)}</span>
                      <span className="run-trades__under">
                        <span className="figure">{price(trade.exitPrice)}</span> ·{" "}
                        {exitReasonShort[trade.exitReason]}
                      </span>
                    </td>
                    <td className={`figure ${toneClass(trade.r, 2) ?? ""}`}>
                      {signed(trade.r, 2)}
                    </td>
                    <td>
                      <span className={`figure ${toneClass(trade.net, 2) ?? ""}`}>
                        {signed(trade.net, 2)}
                        {NBSP}$
                      </span>
                      <span className="run-trades__under figure">{moneyText(trade.fees)}</span>
                    </td>
                    <td>
                      <button type="button" className="kit-link-button" onClick={() => onReplay(n)}>
                        Rejouer
                      </button>
                    </td>
                  </tr>
                </Fragment>
              );
            })}
          </tbody>
        </table>
      </div>
      <Pager page={page} pages={pages} onTurn={turn} />
    </section>
  );
}
