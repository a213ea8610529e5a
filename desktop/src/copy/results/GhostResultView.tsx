import { type ReactNode, useMemo, useRef, useState } from "react";
import { FoldableSection } from "../../kit/FoldableSection";
import { countedWord, dollars, fixed } from "../../kit/formats/numberFormats";
import { Notice } from "../../kit/Notice";
import { isPhoneShell } from "../../kit/phoneShell";
import { prefersReducedMotion } from "../../kit/reducedMotion";
import { ThinkingLine } from "../../kit/ThinkingLine";
import { TypingText } from "../../kit/TypingText";
import { cost, dateTimeText, drawdown, modelName, riskPerTrade } from "../../trending";
import type { GhostError, GhostResult, GhostRun, GhostTrade } from "../ghostRecords";
import { type CurveEvent, CurvesChart } from "./CurvesChart";
import { MarketChart, type MarketChartHandle } from "./MarketChart";
import {
  eventTime,
  feeRateText,
  gapText,
  monthlyText,
  returnText,
  returnTone,
  utcDate,
} from "./resultFormats";
import { TradesTable } from "./TradesTable";

type Props = { run: GhostRun; result: GhostResult };

const ACCOUNT = {
  portfolio: { label: "compte entier", opening: "spot compris, d'après son portfolio public" },
  perp_account: { label: "compte de perpétuels", opening: "d'après son portfolio public" },
  estimated: { label: "valeur estimée", opening: "à partir de sa plus forte exposition" },
} as const;

/** An alert's detail split into what happened and its rule. */
export function splitDetail(detail: string): { what: string; rule: string | null } {
  const at = detail.indexOf(" (règle");
  if (at < 0) return { what: detail, rule: null };
  const rule = detail
    .slice(at + 2)
    .replace(/\)\.?$/u, "")
    .trim();
  return {
    what: `${detail.slice(0, at)}.`,
    rule: `${rule.charAt(0).toUpperCase()}${rule.slice(1)}.`,
  };
}

function Figure({
  title,
  value,
  tone,
  under,
  help,
}: {
  title: string;
  value: string;
  tone?: string | null;
  under: ReactNode;
  help: string;
}) {
  return (
    <div className="copy-figure" title={help}>
      <span className="copy-figure__title">{title}</span>
      <span className={`copy-figure__value${tone ? ` copy-tone--${tone}` : ""}`}>{value}</span>
      <span className="copy-figure__under">{under}</span>
    </div>
  );
}

function Row({
  label,
  value,
  note,
  help,
  tone,
}: {
  label: string;
  value: ReactNode;
  note?: ReactNode;
  help?: string;
  tone?: string | null;
}) {
  return (
    <div className="copy-row" title={help}>
      <dt>{label}</dt>
      <dd className={tone ? `copy-tone--${tone}` : undefined}>
        {value}
        {note ? <span className="copy-row__note"> {note}</span> : null}
      </dd>
    </div>
  );
}

function Bar({ value, largest }: { value: number; largest: number }) {
  const share = largest > 0 ? Math.min(1, Math.abs(value) / largest) : 0;
  return (
    <span className={`copy-bar copy-bar--${value < 0 ? "minus" : "plus"}`} aria-hidden="true">
      <span style={{ width: `${share * 100}%` }} />
    </span>
  );
}

/** In the phone layout, a card's help behind its own button, since nothing hovers there. */
function Explain({ title, help }: { title: string; help: string }) {
  return (
    <details className="copy-explain">
      <summary>Explication : {title}</summary>
      <p className="copy-help">{help}</p>
    </details>
  );
}

export function GhostResultView({ run, result }: Props) {
  const phone = isPhoneShell();
  const s = run.settings;
  const { trader, copy } = result;
  const perps = trader.wholeReturnPct !== undefined;
  const recalculated = trader.recalculated === true;
  const traderTitle = perps ? "Trader · perpétuels" : "Trader";
  const [selectedError, setSelectedError] = useState<GhostError | null>(null);
  const [tradesOpen, setTradesOpen] = useState(true);
  const [page, setPage] = useState(1);
  const tradesTitle = useRef<HTMLDivElement>(null);
  const chart = useRef<MarketChartHandle>(null);
  const markets = useMemo(
    () => result.history.markets.filter((m) => !s.excludedCoins.includes(m)),
    [result.history.markets, s.excludedCoins],
  );
  const events = useMemo<CurveEvent[]>(
    () => [
      ...copy.liquidations.map((l) => ({ at: l.at, text: "Liquidation" })),
      ...(copy.stoppedAt !== null ? [{ at: copy.stoppedAt, text: "Arrêt" }] : []),
      ...(copy.endedAt !== null ? [{ at: copy.endedAt, text: "Fin de la copie" }] : []),
    ],
    [copy.liquidations, copy.stoppedAt, copy.endedAt],
  );

  const traderUnder: string[] = [];
  if (recalculated && trader.exchangeReturnPct !== null)
    traderUnder.push(`Hyperliquid ${returnText(trader.exchangeReturnPct)}`);
  if (typeof trader.wholeReturnPct === "number")
    traderUnder.push(`compte entier ${returnText(trader.wholeReturnPct)}`);
  const traderHelp = `${
    recalculated
      ? "Recalculé par le logiciel sur ses exécutions, heure par heure, avec ses frais et le funding, sur le compte qui dimensionne la copie. Hyperliquid : d'après son historique de compte, qui n'a qu'un point toutes les une à quatre semaines au-delà de 30 jours. "
      : ""
  }PnL du trader sur la période : ${trader.pnlUsd === null ? "—" : dollars(trader.pnlUsd, true)}.`;
  const parts = result.gapParts;
  const largest = Math.max(
    Math.abs(result.gapPts ?? 0),
    Math.abs(parts?.settingsPts ?? 0),
    Math.abs(parts?.executionPts ?? 0),
  );
  const curvesHelp = `${
    recalculated
      ? "Le trader : ses seuls perpétuels, ce que la copie rejoue, recalculés par le logiciel sur ses exécutions, heure par heure, avec ses frais et le funding, sur le compte qui dimensionne la copie."
      : perps
        ? "Le trader : rendement pondéré dans le temps de ses seuls perpétuels, ce que la copie rejoue, sur le compte qui la dimensionne, d'après son historique public."
        : "Le trader : rendement pondéré dans le temps de son compte, d'après son historique public."
  } La copie : ton capital simulé, valorisé au prix du marché à chaque événement et chaque heure.`;

  const listed = new Set(result.trades.map((t) => t.n));
  const filterable = (e: GhostError) => e.trades.some((n) => listed.has(n));
  const trades: readonly GhostTrade[] = selectedError
    ? result.trades.filter((t) => selectedError.trades.includes(t.n))
    : result.trades;
  const selectError = (e: GhostError) => {
    const next = selectedError === e ? null : e;
    setSelectedError(next);
    setPage(1);
    if (next) {
      setTradesOpen(true);
      requestAnimationFrame(() => {
        tradesTitle.current?.scrollIntoView({
          behavior: prefersReducedMotion() ? "auto" : "smooth",
          block: "start",
        });
        tradesTitle.current?.querySelector<HTMLElement>("button, h2")?.focus();
      });
    }
  };
  const liquidations = copy.liquidations;
  const firstLiquidation = liquidations[0];
  const review = run.review;
  // A review written while the result was already shown is typed in, once.
  const typed = useRef(run.review === null).current;
  const sentence = (text: string) => (typed ? <TypingText text={text} /> : text);
  const cc = result.copyCost;

  const tradesFold = (
    <div ref={tradesTitle}>
      <FoldableSection
        title={
          selectedError
            ? `Les trades de l'erreur : ${selectedError.label}`
            : "Les trades du trader et leur copie"
        }
        meta={countedWord(trades.length, "trade")}
        open={tradesOpen}
        onToggle={setTradesOpen}
      >
        <p
          className="copy-help"
          title="Heures en UTC ; frais et funding de la copie (funding : − payé, + reçu)."
        >
          {selectedError
            ? `${fixed(trades.length)} ${trades.length > 1 ? "trades concernés" : "trade concerné"}, heures en UTC.`
            : result.tradesTotal > result.trades.length
              ? `Les ${fixed(result.trades.length)} premiers sur ${fixed(result.tradesTotal)}, heures en UTC.`
              : `${countedWord(result.trades.length, "trade")} sur la période, heures en UTC.`}
        </p>
        {selectedError ? (
          <p className="copy-help">
            {splitDetail(selectedError.detail).rule}{" "}
            <button
              type="button"
              className="kit-link-button"
              onClick={() => setSelectedError(null)}
            >
              Tous les trades
            </button>
          </p>
        ) : null}
        <TradesTable
          trades={trades}
          excluded={s.excludedCoins}
          page={page}
          onPage={setPage}
          onShow={(t) => chart.current?.show(t.coin, t.openMs, t.closeMs)}
        />
      </FoldableSection>
    </div>
  );
  const gapCard = (
    <section
      className="copy-card"
      title="Les deux parts de l'écart s'additionnent ; les coûts de la copie sont comptés dans son rendement."
    >
      <h2>L'écart en détail</h2>
      {phone ? (
        <Explain
          title="L'écart en détail"
          help={
            "Les deux parts de l'écart s'additionnent ; les coûts de la copie sont comptés dans son rendement."
          }
        />
      ) : null}
      <dl>
        {parts ? (
          <>
            <Row
              label="Réglages de la copie"
              value={
                <>
                  {gapText(parts.settingsPts)} <Bar value={parts.settingsPts} largest={largest} />
                </>
              }
              help={`Levier maximal, marchés exclus${s.sizing === "fixed" ? ", taille fixe" : ""}, positions du début sans bougie : ce qu'une copie idéale, à tes réglages mais sans délai, sans slippage, sans minimum d'ordre ni arrêt, et aux frais du trader, gagne ou perd face au trader lui-même.`}
            />
            <Row
              label="Exécution de la copie"
              value={
                <>
                  {gapText(parts.executionPts)} <Bar value={parts.executionPts} largest={largest} />
                </>
              }
              help="Délai, slippage, frais du marché au lieu de ceux du trader, ordres sous 10 $, liquidations, arrêt : ce que la copie a perdu face à la copie idéale des mêmes exécutions."
            />
          </>
        ) : null}
        <Row
          label="Drawdown max de la copie"
          value={copy.maxDrawdownPct === null ? "—" : drawdown(copy.maxDrawdownPct)}
          note={`trader ${trader.maxDrawdownPct === null ? "—" : drawdown(trader.maxDrawdownPct)}`}
        />
        {copy.riskPerTrade !== null || trader.riskPerTrade !== null ? (
          <Row
            label="Risque par trade de la copie"
            value={copy.riskPerTrade === null ? "—" : riskPerTrade(copy.riskPerTrade)}
            note={`trader ${trader.riskPerTrade === null ? "—" : riskPerTrade(trader.riskPerTrade)}`}
            help="Perte moyenne d'un trade perdant clôturé sur la période, en % du capital avant ce trade : celui de la copie, et celui du trader sur le compte qui dimensionne la copie. Ses stops ne sont pas publics : c'est ce que les trades perdants ont coûté."
          />
        ) : null}
        <Row
          label="Frais payés"
          value={dollars(copy.feesUsd)}
          help="Frais taker de chaque marché sur chaque ordre de la copie : 0,045 % sur Hyperliquid, le barème de son dex sur un marché HIP-3."
        />
        <Row
          label="Slippage"
          value={dollars(copy.slippageUsd)}
          help={`Écart de prix supposé à chaque ordre : ${fixed(s.slippageBps)}\u00a0pb.`}
        />
        <Row
          label="Funding"
          value={dollars(-copy.fundingUsd, true)}
          tone={returnTone(-copy.fundingUsd, 2)}
          help="Net, sur les positions ouvertes de la copie : − payé, + reçu."
        />
        <Row
          label="Ordres copiés"
          value={fixed(copy.orders)}
          note={`${fixed(copy.ordersSkipped)} ${copy.ordersSkipped > 1 ? "ignorés" : "ignoré"} sous 10 $ · ${fixed(copy.ordersCapped)} ${copy.ordersCapped > 1 ? "plafonnés" : "plafonné"}`}
          help={`Ignorés : sous le minimum de 10 $ d'Hyperliquid. Plafonnés : réduits à ce qu'Hyperliquid aurait accepté, le levier maximal de la copie ou, s'il est plus bas, celui du marché et ses paliers de marge${copy.ordersCappedMarket > 0 ? ` (${fixed(copy.ordersCappedMarket)} par celui du marché)` : ""}.`}
        />
        <Row
          label={liquidations.length > 1 ? "Liquidations de la copie" : "Liquidation de la copie"}
          value={
            liquidations.length === 0
              ? "aucune"
              : liquidations.length === 1 && firstLiquidation
                ? eventTime(firstLiquidation.at)
                : fixed(liquidations.length)
          }
          note={
            firstLiquidation
              ? `${liquidations.length > 1 ? `la première le ${eventTime(firstLiquidation.at)} · ` : ""}${firstLiquidation.markets.join(", ")} · ${dollars(firstLiquidation.equityBefore)} → ${dollars(firstLiquidation.equityAfter)}`
              : undefined
          }
          help={
            liquidations.length > 1
              ? "Chacune est détaillée dans ce qui est arrivé à la copie et marquée sur la courbe."
              : undefined
          }
        />
        {copy.endedAt !== null ? (
          <Row
            label="Copie arrêtée"
            value={eventTime(copy.endedAt)}
            help="Moins de 10 $ après sa liquidation : une règle du logiciel."
          />
        ) : null}
        {copy.stoppedAt !== null && s.stopLossPct !== null ? (
          <Row
            label="Arrêt automatique"
            value={eventTime(copy.stoppedAt)}
            note={`perte de ${fixed(s.stopLossPct)}\u00a0% atteinte`}
          />
        ) : null}
        <Row
          label="Prix d'exécution"
          value="estimés"
          note={
            copy.priceFallbacks > 0
              ? `${countedWord(copy.priceFallbacks, "prix sans bougie", "prix sans bougie")}`
              : undefined
          }
          help={`Le prix du trader, déplacé du mouvement du marché pendant le délai (bougies les plus fines disponibles) quand ce mouvement joue contre la copie, puis le slippage. Jamais meilleur que le prix du trader.${copy.priceFallbacks > 0 ? " Sans bougie, le prix du trader est repris." : ""}`}
        />
        <Row
          label="Historique lu"
          value={countedWord(result.history.traderTrades, "trade")}
          help={`${countedWord(result.history.perpFills, "exécution")} sur perpétuels, ${countedWord(result.history.markets.length, "marché")}${
            result.history.spotIgnored + result.history.predictionIgnored > 0
              ? ` ; ${countedWord(result.history.spotIgnored + result.history.predictionIgnored, "exécution")} spot ou de prédiction, non copiées`
              : ""
          }.`}
        />
        <Row
          label="Compte qui dimensionne la copie"
          value={ACCOUNT[result.history.accountValue].label}
          help={`${ACCOUNT[result.history.accountValue].opening.charAt(0).toUpperCase()}${ACCOUNT[result.history.accountValue].opening.slice(1)} : celui qui garantit les positions du trader, son compte de perpétuels en mode standard, son compte entier en compte unifié ou en marge de portefeuille. Le rendement du trader se mesure sur ce même compte.`}
        />
      </dl>
    </section>
  );
  const factsCard =
    result.copyFacts.length > 0 ? (
      <section
        className="copy-card"
        title="Des conséquences de tes réglages et du délai, pas des erreurs du trader."
      >
        <h2>Ce qui est arrivé à la copie</h2>
        {phone ? (
          <Explain
            title="Ce qui est arrivé à la copie"
            help={"Des conséquences de tes réglages et du délai, pas des erreurs du trader."}
          />
        ) : null}
        <ul>
          {result.copyFacts.map((f) => (
            <li key={f}>{f}</li>
          ))}
        </ul>
      </section>
    ) : null;
  const errorsCard = (
    <section
      className="copy-card"
      title="Repérées par du code, avec des règles fixes, cinq au plus, pas par l'IA. Un clic montre les trades concernés."
    >
      <h2>Erreurs repérées</h2>
      {phone ? (
        <Explain
          title="Erreurs repérées"
          help={
            "Repérées par du code, avec des règles fixes, cinq au plus, pas par l'IA. Un clic montre les trades concernés."
          }
        />
      ) : null}
      {result.errors.length === 0 ? (
        <p>Aucune des règles fixes ne relève d'erreur de gestion dans cet historique.</p>
      ) : (
        <ul className="copy-errors">
          {result.errors.slice(0, 5).map((e) => {
            const { what, rule } = splitDetail(e.detail);
            const body = (
              <>
                <strong>{e.label}</strong> <span>{what}</span>
                {rule ? <span className="copy-help"> {rule}</span> : null}{" "}
                <span className="copy-errors__count">
                  {e.trades.length > 0 ? countedWord(e.trades.length, "trade") : "—"}
                </span>
              </>
            );
            return (
              <li key={e.kind}>
                {filterable(e) ? (
                  <button
                    type="button"
                    aria-pressed={selectedError === e}
                    title={
                      rule
                        ? `${rule} Un clic affiche les trades concernés.`
                        : "Afficher les trades concernés"
                    }
                    onClick={() => selectError(e)}
                  >
                    {body}
                  </button>
                ) : (
                  <div>{body}</div>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
  const costCard = cc ? (
    <section
      className="copy-card"
      title={`En % du capital, par mois : un coût, jamais une prévision de rendement. Levier moyen et allers-retours par mois observés chez le trader ; builder fee à ${feeRateText(cc.builderPct)}, Tavro ne prenant aucun frais en phase 1.`}
    >
      <h2>Coût de copie · par mois</h2>
      {phone ? (
        <p className="copy-help">
          En % du capital, par mois : un coût, jamais une prévision de rendement.
        </p>
      ) : null}
      {phone ? (
        <Explain
          title="Coût de copie · par mois"
          help={`En % du capital, par mois : un coût, jamais une prévision de rendement. Levier moyen et allers-retours par mois observés chez le trader ; builder fee à ${feeRateText(cc.builderPct)}, Tavro ne prenant aucun frais en phase 1.`}
        />
      ) : null}
      <dl>
        <Row
          label="Estimé par la formule"
          value={monthlyText(cc.monthlyPct)}
          help={
            cc.avgLeverage === null
              ? "levier moyen ou fréquence inconnus"
              : `2 × (${feeRateText(cc.takerPct)} + ${feeRateText(cc.builderPct)}) × levier ${fixed(cc.avgLeverage, 1)} × ${fixed(cc.roundTripsPerMonth, 1)} allers-retours`
          }
        />
        <Row
          label="Simulé"
          value={monthlyText(cc.simulatedMonthlyPct)}
          help="Frais, slippage et funding de la copie fantôme, rapportés au mois."
        />
      </dl>
    </section>
  ) : null;
  const reviewCard = (
    <section
      className="copy-card"
      title="Écrit à partir des seuls chiffres de ce backtest, sans l'adresse ni l'historique complet."
    >
      <h2>
        Avis de l'IA {review?.state === "ok" ? <span className="copy-badge">Indicatif</span> : null}
      </h2>
      {phone ? (
        <Explain
          title="Avis de l'IA"
          help="Écrit à partir des seuls chiffres de ce backtest, sans l'adresse ni l'historique complet."
        />
      ) : null}
      {review === null ? (
        run.state === "running" && run.phase === "Avis de l'IA" ? (
          <ThinkingLine
            phase="L'IA rédige l'avis à partir des chiffres ci-dessus…"
            startedAt={run.createdAt}
            compact
          />
        ) : (
          <p>Pas d'avis de l'IA pour ce backtest.</p>
        )
      ) : review.state === "ok" ? (
        <>
          <h3>Ce que montrent les données</h3>
          <ul>
            {review.data.map((x) => (
              <li key={x}>{sentence(x)}</li>
            ))}
          </ul>
          <h3>Points de vigilance</h3>
          <ul>
            {review.vigilance.map((x) => (
              <li key={x}>{sentence(x)}</li>
            ))}
          </ul>
          <h3>Fiabilité de l'analyse</h3>
          <p>{sentence(review.reliability)}</p>
          <p
            className="copy-help"
            title={`Rédigé par ${modelName(review.model)} le ${dateTimeText(review.generatedAt)} ; chaque nombre contrôlé par le logiciel, qui l'a retrouvé avec son signe et son unité dans les chiffres du backtest · coût ${cost(review.costUsd)}`}
          >
            Rédigé par l'IA à partir des chiffres de ce backtest, contrôlé par le code
          </p>
        </>
      ) : (
        <Notice tone={review.state === "no_key" ? "info" : "warn"}>
          {review.state === "no_key"
            ? "Pas d'avis : aucune clé de l'IA n'est configurée."
            : review.state === "refused"
              ? "L'avis rédigé a été refusé par le contrôle du logiciel."
              : "L'avis n'a pas pu être rédigé."}{" "}
          {review.message}
          {review.costUsd !== null ? ` Coût des appels : ${cost(review.costUsd)}.` : ""}
        </Notice>
      )}
    </section>
  );
  const chartCard = <MarketChart ref={chart} runId={run.id} markets={markets} />;
  const notesList = (
    <ul>
      {result.notes.map((n) => (
        <li key={n}>{n}</li>
      ))}
    </ul>
  );
  return (
    <div className="copy-result">
      {!perps ? (
        <Notice tone="info">
          Fantôme lancé avant le 14/10/2026 : l'historique du wallet n'y était pas vérifié, et le
          trader y est mesuré sur son compte entier, spot compris. Relance-le pour un résultat
          comparable.
        </Notice>
      ) : trader.recalculated === null ? (
        <Notice tone="info">
          Fantôme lancé avant le 15/10/2026 : le trader y est mesuré d'après l'historique de compte
          d'Hyperliquid, qui n'a qu'un point toutes les une à quatre semaines au-delà de 30 jours.
          Relance-le pour le mesurer sur ses exécutions, heure par heure, et voir les parts de
          l'écart.
        </Notice>
      ) : null}

      <div className="copy-headline">
        <Figure
          title={traderTitle}
          value={returnText(trader.returnPct, 1)}
          tone={returnTone(trader.returnPct)}
          under={
            traderUnder.length > 0
              ? traderUnder.join(" · ")
              : trader.pnlUsd === null
                ? "—"
                : dollars(trader.pnlUsd, true)
          }
          help={traderHelp}
        />
        <Figure
          title="Copie fantôme"
          value={returnText(copy.returnPct, 1)}
          tone={returnTone(copy.returnPct)}
          under={`${dollars(s.capital)} → ${dollars(copy.endEquity)}`}
          help={`PnL de la copie : ${copy.pnlUsd === null ? "—" : dollars(copy.pnlUsd, true)}.`}
        />
        <Figure
          title="Écart"
          value={gapText(result.gapPts)}
          tone={returnTone(result.gapPts === null ? null : result.gapPts / 100)}
          under={
            parts
              ? `réglages ${gapText(parts.settingsPts)} · exécution ${gapText(parts.executionPts)}`
              : "copie moins trader"
          }
          help="Le rendement de la copie moins celui du trader, en points de pourcentage."
        />
      </div>

      <section className="copy-card" title={curvesHelp}>
        <h2>Courbes · en % depuis le début</h2>
        {phone ? <Explain title="Courbes · en % depuis le début" help={curvesHelp} /> : null}
        <CurvesChart
          trader={trader.curve}
          copy={copy.curve}
          traderTitle={traderTitle}
          events={events}
          label={`Courbes en pourcentage depuis le début de la période : trader ${returnText(trader.returnPct)}, copie fantôme ${returnText(copy.returnPct)}.`}
        />
      </section>

      {phone ? (
        <>
          {costCard}
          {errorsCard}
          {gapCard}
          {factsCard}
          {reviewCard}
          {chartCard}
          {tradesFold}
          <FoldableSection
            title={`À savoir sur ces chiffres (${result.notes.length})`}
            defaultOpen={false}
          >
            {notesList}
          </FoldableSection>
        </>
      ) : (
        <>
          {tradesFold}
          <div className="copy-columns">
            <div>
              {gapCard}
              {factsCard}
            </div>
            <div>
              {errorsCard}
              {costCard}
            </div>
          </div>
          {reviewCard}
          {chartCard}
          <section className="copy-card">
            <h2>À savoir sur ces chiffres</h2>
            {notesList}
            <p className="copy-help">
              Période du {utcDate(result.period.start)} au {utcDate(result.period.end)}, en UTC.
            </p>
          </section>
        </>
      )}
    </div>
  );
}
