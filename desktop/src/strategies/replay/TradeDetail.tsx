import { useEffect, useRef } from "react";
import { fixed, signed } from "../../kit/formats/numberFormats";
import { ThinkingLine } from "../../kit/ThinkingLine";
import { TypingText } from "../../kit/TypingText";
import { commonPriceDecimals } from "../backtests/priceDecimals";
import type { ReplayTrade } from "../backtests/replayRecords";
import { utcDayTime } from "../backtests/utcTime";
import { exitReasonLong, sideLabel } from "../strategyLabels";
import { targetAt } from "./replayModel";
import { conditionText, costText, resultMark } from "./replayTexts";

const NBSP = "\u00a0";

export type Explanation =
  | { state: "running"; startedAt: number }
  | { state: "done"; text: string; model: string; costUsd: number; typed: boolean }
  | { state: "failed"; error: string };

type Props = {
  trade: ReplayTrade;
  cursor: number;
  model: string | null;
  explanation: Explanation | undefined;
  onExplain: () => void;
  onClose: () => void;
};

/** One trade: its figures, what triggered its entry, and the model's comment when asked. */
export function TradeDetail({ trade, cursor, model, explanation, onExplain, onClose }: Props) {
  const title = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    title.current?.focus();
  }, []);
  const decimals = commonPriceDecimals([trade]);
  const price = (v: number) => fixed(v, decimals);
  const arrow = trade.side === "long" ? "▲" : "▼";
  const follows = trade.targetPath !== null && trade.targetPath.length > 0;
  const now = follows ? targetAt(trade, cursor) : null;
  return (
    <section className="replay-trade" aria-labelledby={`replay-trade-${trade.n}`}>
      <header className="replay-trade__head">
        <h3 id={`replay-trade-${trade.n}`} ref={title} tabIndex={-1}>
          Trade n° {trade.n}
        </h3>
        <button
          type="button"
          className="kit-link-button"
          aria-label="Fermer le détail du trade"
          onClick={onClose}
        >
          ✕
        </button>
      </header>
      <p className={trade.win ? "is-up" : "is-down"}>
        {arrow} {sideLabel[trade.side]} · {resultMark(trade)}
      </p>
      <dl className="replay-trade__facts">
        <dt>Résultat</dt>
        <dd>
          {signed(trade.r, 2)}
          {NBSP}R · {signed(trade.returnPct, 2)}
          {NBSP}% · {signed(trade.net, 2)}
          {NBSP}$
        </dd>
        <dt>Entrée</dt>
        <dd>
          {price(trade.entryPrice)} · {utcDayTime(trade.openedAt)} UTC
        </dd>
        <dt>Sortie</dt>
        <dd>
          {price(trade.exitPrice)} · {utcDayTime(trade.closedAt)} UTC (
          {exitReasonLong[trade.exitReason]})
        </dd>
        <dt>Stop</dt>
        <dd>{price(trade.stop)}</dd>
        <dt>Objectif à l'entrée</dt>
        <dd>{trade.targetAtEntry === null ? "aucun" : price(trade.targetAtEntry)}</dd>
        {follows ? (
          <>
            <dt>Objectif, suit la ligne</dt>
            <dd>{now === null ? "–" : `${price(now)} au curseur`}</dd>
          </>
        ) : null}
        <dt>Frais · funding</dt>
        <dd>
          {fixed(trade.fees, 2)}
          {NBSP}$ · {signed(trade.funding, 2)}
          {NBSP}$
        </dd>
      </dl>
      <p className="replay-note">
        Funding payé (+) ou reçu (−).
        {trade.capped ? " Taille plafonnée par le levier maximal." : ""}
      </p>
      <h4>Ce qui a déclenché l'entrée</h4>
      {trade.conditions.length === 0 ? (
        <p>Aucune condition enregistrée pour cette entrée.</p>
      ) : (
        <ul className="replay-conditions">
          {trade.conditions.map((c, k) =>
            c.kind === "judgment" ? (
              // biome-ignore lint/suspicious/noArrayIndexKey: conditions keep the rules' order
              <li key={k}>
                <span>{c.rule}</span> <em>jugement · non évalué par le moteur</em>
              </li>
            ) : (
              // biome-ignore lint/suspicious/noArrayIndexKey: conditions keep the rules' order
              <li key={k}>
                <span>{conditionText(c)}</span>
                {c.holds === null ? null : (
                  <span className={c.holds ? "is-up" : "is-down"}>
                    {" "}
                    {c.holds ? "✓ vérifiée" : "✗ non vérifiée"}
                  </span>
                )}
                <small>{c.rule}</small>
              </li>
            ),
          )}
        </ul>
      )}
      <div className="replay-explain">
        <p className="replay-note">
          Le nom et les règles de ta stratégie, et les chiffres de ce trade, partent chez Anthropic
          {model ? ` (${model})` : ""} pour être commentés.
        </p>
        <button
          type="button"
          className="kit-button"
          disabled={explanation?.state === "running"}
          onClick={onExplain}
        >
          Expliquer ce trade
        </button>
        {explanation?.state === "running" ? (
          <ThinkingLine phase="Claude lit le trade…" startedAt={explanation.startedAt} compact />
        ) : null}
        {explanation?.state === "failed" ? (
          <p className="replay-error" role="alert">
            {explanation.error}
          </p>
        ) : null}
        {explanation?.state === "done" ? (
          <div className="replay-explain__answer">
            {explanation.typed ? (
              <TypingText text={explanation.text} as="p" />
            ) : (
              <p>{explanation.text}</p>
            )}
            <p className="replay-note">
              {explanation.model} · {costText(explanation.costUsd)} · à partir des seuls chiffres de
              ce trade
            </p>
          </div>
        ) : null}
      </div>
    </section>
  );
}
