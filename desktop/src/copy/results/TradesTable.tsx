import { useRef } from "react";
import { dollars, figureTone } from "../../kit/formats/numberFormats";
import { isPhoneShell } from "../../kit/phoneShell";
import type { GhostTrade } from "../ghostRecords";
import { returnText, tradeTime } from "./resultFormats";

export const TRADES_PER_PAGE = 25;

type Props = {
  trades: readonly GhostTrade[];
  excluded: readonly string[];
  page: number;
  onPage: (page: number) => void;
  onShow: (trade: GhostTrade) => void;
};

const money = (v: number | null, plus = false) => (v === null ? "—" : dollars(v, plus));
const tone = (v: number | null, decimals = 2) => {
  const t = figureTone(v, decimals);
  return t ? `copy-tone--${t}` : undefined;
};

function PhoneRow({
  t,
  out,
  onShow,
}: {
  t: GhostTrade;
  out: boolean;
  onShow: (t: GhostTrade) => void;
}) {
  const arrow = t.side === "long" ? "▲" : "▼";
  return (
    <li>
      <details className="copy-trade">
        <summary>
          <span>
            {arrow} {t.coin} · {t.side} #{t.n + 1}
          </span>
          <span className="copy-help">
            {tradeTime(t.openMs)} → {t.closeMs === null ? "ouvert" : tradeTime(t.closeMs)}
          </span>
          <span className={tone(t.copyPnlUsd)}>
            {money(t.copyPnlUsd, true)}
            {t.liquidated ? " liquidée" : ""}
          </span>
          <span className="copy-help">trader {money(t.traderPnlUsd, true)}</span>
        </summary>
        <dl>
          <dt>Copie</dt>
          <dd className={tone(t.copyReturnPct, 4)}>{returnText(t.copyReturnPct)}</dd>
          <dt>Frais</dt>
          <dd>{money(t.feesUsd)}</dd>
          <dt>Funding</dt>
          <dd>{t.fundingUsd === null ? "—" : dollars(-t.fundingUsd, true)}</dd>
        </dl>
        {t.liquidated ? <p>La position de la copie a fini liquidée.</p> : null}
        {out ? (
          <p>Exclu : ce marché a été exclu de la copie, il n'a pas été rejoué.</p>
        ) : (
          <button type="button" className="kit-link-button" onClick={() => onShow(t)}>
            Voir sur le graphique
          </button>
        )}
      </details>
    </li>
  );
}

export function TradesTable({ trades, excluded, page, onPage, onShow }: Props) {
  const phone = isPhoneShell();
  const top = useRef<HTMLDivElement>(null);
  const pages = Math.max(1, Math.ceil(trades.length / TRADES_PER_PAGE));
  const at = Math.min(page, pages);
  const shown = trades.slice((at - 1) * TRADES_PER_PAGE, at * TRADES_PER_PAGE);
  const turn = (next: number) => {
    onPage(next);
    // On the phone the list is long: a new page starts from its title.
    if (phone) top.current?.scrollIntoView({ block: "start" });
  };
  const pager =
    pages > 1 ? (
      <nav className="copy-pages" aria-label="Pages des trades">
        <button
          type="button"
          className="kit-button"
          disabled={at <= 1}
          onClick={() => turn(at - 1)}
        >
          ← Précédents
        </button>
        <span>
          {at} / {pages}
        </span>
        <button
          type="button"
          className="kit-button"
          disabled={at >= pages}
          onClick={() => turn(at + 1)}
        >
          Suivants →
        </button>
      </nav>
    ) : null;
  if (phone)
    return (
      <div ref={top}>
        <ul className="copy-trades">
          {shown.map((t) => (
            <PhoneRow key={t.n} t={t} out={excluded.includes(t.coin)} onShow={onShow} />
          ))}
        </ul>
        {pager}
      </div>
    );
  return (
    <>
      <div className="copy-table-wrap">
        <table className="copy-table">
          <thead>
            <tr>
              <th scope="col">#</th>
              <th scope="col">Marché</th>
              <th scope="col">Sens</th>
              <th scope="col">Ouverture</th>
              <th scope="col">Clôture</th>
              <th scope="col">PnL trader</th>
              <th scope="col">PnL copie</th>
              <th scope="col">Copie</th>
              <th scope="col">Frais</th>
              <th scope="col" title="De la copie : − payé, + reçu.">
                Funding
              </th>
              <th scope="col">
                <span className="visually-hidden">Graphique</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {shown.map((t) => {
              const out = excluded.includes(t.coin);
              return (
                <tr key={t.n}>
                  <td>{t.n + 1}</td>
                  <td>{t.coin}</td>
                  <td>{t.side === "long" ? "▲ long" : "▼ short"}</td>
                  <td>{tradeTime(t.openMs)}</td>
                  <td>{t.closeMs === null ? "ouvert" : tradeTime(t.closeMs)}</td>
                  <td className={tone(t.traderPnlUsd)}>{money(t.traderPnlUsd, true)}</td>
                  <td className={tone(t.copyPnlUsd)}>
                    {money(t.copyPnlUsd, true)}
                    {t.liquidated ? (
                      <span title="La position de la copie a fini liquidée."> liquidée</span>
                    ) : null}
                  </td>
                  <td className={tone(t.copyReturnPct, 4)}>{returnText(t.copyReturnPct)}</td>
                  <td>{money(t.feesUsd)}</td>
                  <td className={tone(t.fundingUsd === null ? null : -t.fundingUsd)}>
                    {t.fundingUsd === null ? "—" : dollars(-t.fundingUsd, true)}
                  </td>
                  <td>
                    {out ? (
                      <span title="Ce marché a été exclu de la copie : il n'a pas été rejoué.">
                        exclu
                      </span>
                    ) : (
                      <button
                        type="button"
                        className="kit-link-button"
                        aria-label={`Voir le trade ${t.n + 1} sur le graphique`}
                        onClick={() => onShow(t)}
                      >
                        voir
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {pager}
    </>
  );
}
