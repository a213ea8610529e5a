import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { errorText } from "../foundation/errorText";
import type { Navigate } from "../foundation/frame/navigation";
import { marketEntryOf } from "../foundation/markets/marketDirectory";
import { useMarketDirectory } from "../foundation/markets/useMarketDirectory";
import { apiClient } from "../foundation/service";
import {
  compactDollars,
  dollars,
  fixed,
  percentage,
  signedPercentage,
} from "../kit/formats/numberFormats";
import { Notice } from "../kit/Notice";
import { ProgressPanel } from "../kit/ProgressPanel";
import { isPhoneShell } from "../kit/phoneShell";
import { Sheet } from "../kit/Sheet";
import { SkeletonChart, SkeletonText } from "../kit/Skeleton";
import { AnswerGuard } from "./answerGuard";
import { copyHandOff } from "./copyHandOff";
import { FicheCard } from "./FicheCard";
import { type ScreenFigures, WalletLongRun } from "./longrun/LongRunBlock";
import { PnlChart } from "./PnlChart";
import { readDetail, reanalyse, setFollowing, writeFiche } from "./traderCalls";
import {
  abbreviatedAddress,
  dateText,
  dateTimeText,
  daysLong,
  drawdown,
  holdingTime,
  leverage,
  liquidationDistance,
  riskPerTrade,
} from "./traderFormats";
import { traderNames } from "./traderNames";
import {
  CATEGORY_LABELS,
  type CopyWallet,
  type TraderDetail,
  type TraderSource,
  type TrendingPeriod,
} from "./traderRecords";

const DISCLAIMER =
  "Performances passées : aucune garantie de résultats futurs. Ni conseil en investissement, ni recommandation de copier un trader.";
const UNKNOWN = "Impossible à calculer à partir des données publiques.";

type Props = {
  readonly address: string;
  readonly period: TrendingPeriod;
  readonly wallet: CopyWallet;
  readonly navigate: Navigate;
  readonly onClose: () => void;
  readonly onFollowChanged: (address: string, following: boolean) => void;
  readonly onReanalysed: () => void;
  /** `longrun` when opened from the long-run or full lists: the long-run block comes first. */
  readonly focus?: "period" | "longrun";
  readonly screenFigures?: ScreenFigures | null;
};

/** A position's absolute size, at most 6 significant digits. */
function positionSize(size: number): string {
  return new Intl.NumberFormat("fr-FR", { maximumSignificantDigits: 6 }).format(Math.abs(size));
}

function Fact({ label, value, help }: { label: string; value: string | null; help?: string }) {
  return (
    <div className="trending-fact">
      <dt title={help}>{label}</dt>
      <dd title={value === null ? UNKNOWN : undefined}>{value ?? "—"}</dd>
    </div>
  );
}

const orNone = <T,>(v: T | null, f: (v: T) => string) => (v === null ? null : f(v));

export function TraderSheet({
  address,
  period,
  wallet,
  navigate,
  onClose,
  onFollowChanged,
  onReanalysed,
  focus = "period",
  screenFigures = null,
}: Props) {
  const inputs = `${address}|${period}|${wallet.capital}|${wallet.maxLeverage}`;
  const guard = useRef(new AnswerGuard(inputs));
  const [detail, setDetail] = useState<TraderDetail | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [retry, setRetry] = useState(0);
  const [reanalysing, setReanalysing] = useState<number | null>(null);
  const [reanalyseError, setReanalyseError] = useState<string | null>(null);
  const [writing, setWriting] = useState(false);
  const [agentError, setAgentError] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  // The fiche written while this sheet is open, typed in once.
  const [typedFiche, setTypedFiche] = useState<number | null>(null);
  const directory = useMarketDirectory();
  const [followBusy, setFollowBusy] = useState(false);
  const [followError, setFollowError] = useState<string | null>(null);
  const [confirmUnfollow, setConfirmUnfollow] = useState(false);
  const title = useRef<HTMLHeadingElement>(null);
  useSyncExternalStore(traderNames.subscribe, traderNames.snapshot);
  const privateName = traderNames.lookup("hyperliquid", address);

  // biome-ignore lint/correctness/useExhaustiveDependencies: `inputs` carries the address, period and wallet by value; `retry` reads again
  useEffect(() => {
    guard.current.change(inputs);
    const request = guard.current.begin();
    setDetail(null);
    setLoadError(null);
    setRefusal(null);
    setAgentError(null);
    setReanalyseError(null);
    setConfirmUnfollow(false);
    readDetail(apiClient, "hyperliquid", address, period, wallet, request.signal)
      .then((d) => {
        if (request.current()) setDetail(d);
      })
      .catch((e: unknown) => {
        if (request.current()) setLoadError(errorText(e));
      });
  }, [inputs, retry]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the sheet takes the focus when it shows another trader
  useEffect(() => {
    title.current?.focus();
    title.current?.scrollIntoView?.({ behavior: "smooth", block: "nearest" });
  }, [address]);

  useEffect(() => () => guard.current.abortAll(), []);

  async function runReanalyse(readPast: boolean) {
    const request = guard.current.begin();
    setReanalysing(Date.now());
    setReanalyseError(null);
    try {
      const d = await reanalyse(
        apiClient,
        "hyperliquid",
        address,
        period,
        wallet,
        readPast,
        request.signal,
      );
      if (!request.current()) return;
      setDetail(d);
      onReanalysed();
    } catch (e) {
      if (request.current())
        setReanalyseError(
          `Nouvelle analyse impossible : ${errorText(e)} Les chiffres affichés restent ceux de la dernière analyse.`,
        );
    } finally {
      if (request.current()) setReanalysing(null);
    }
  }

  async function runFiche() {
    const request = guard.current.begin();
    setWriting(true);
    setAgentError(null);
    try {
      const answer = await writeFiche(apiClient, "hyperliquid", address, period, request.signal);
      if (!request.current()) return;
      if ("refused" in answer) setRefusal(answer.refused);
      else {
        setTypedFiche(answer.fiche.generatedAt);
        setDetail((d) => (d ? { ...d, fiche: answer.fiche } : d));
      }
    } catch (e) {
      if (request.current()) setAgentError(errorText(e));
    } finally {
      if (request.current()) setWriting(false);
    }
  }

  async function toggleFollow(next: boolean) {
    const request = guard.current.begin();
    setFollowBusy(true);
    setFollowError(null);
    try {
      const answer = await setFollowing(apiClient, "hyperliquid", address, next, request.signal);
      if (!request.current()) return;
      setDetail((d) => (d ? { ...d, following: answer.following } : d));
      setConfirmUnfollow(false);
      onFollowChanged(address, answer.following);
    } catch (e) {
      if (request.current()) setFollowError(errorText(e));
    } finally {
      if (request.current()) setFollowBusy(false);
    }
  }

  const shownTitle = privateName ?? abbreviatedAddress(address);
  const x = detail?.analysis?.status === "ok" ? detail.analysis.indicators : null;
  const alerts = useMemo(
    () => [...(detail?.analysis?.alerts ?? [])].sort((a, b) => b.impact - a.impact),
    [detail],
  );

  const sheet = (
    <section className="trending-sheet" aria-labelledby="trending-sheet-title">
      <header className="trending-sheet__head">
        <p className="trending-kicker">Fiche · Hyperliquid · {period} jours</p>
        <h2 id="trending-sheet-title" ref={title} tabIndex={-1}>
          {shownTitle}
        </h2>
        {detail?.displayName ? <p>{detail.displayName}</p> : null}
        {confirmUnfollow ? (
          <div className="trending-confirm">
            <p>Ne plus suivre {shownTitle} ? Ses relevés et ses alertes seront oubliés.</p>
            <button type="button" disabled={followBusy} onClick={() => void toggleFollow(false)}>
              {followBusy ? "Arrêt…" : "Ne plus suivre"}
            </button>
            <button type="button" onClick={() => setConfirmUnfollow(false)}>
              Annuler
            </button>
          </div>
        ) : (
          <button
            type="button"
            disabled={!detail || followBusy}
            title={
              detail?.following
                ? "Tu suis ce trader. Un clic pour ne plus le suivre : ses relevés et ses alertes seront oubliés."
                : "Ajoute ce trader à ta liste personnelle : ses indicateurs de risque sont recalculés chaque jour, avec une alerte s'ils se dégradent."
            }
            onClick={() => (detail?.following ? setConfirmUnfollow(true) : void toggleFollow(true))}
          >
            {detail?.following ? "Suivi" : "Suivre"}
          </button>
        )}
        {followError ? <Notice tone="error">{followError}</Notice> : null}
        <button type="button" onClick={onClose}>
          Fermer la fiche
        </button>
      </header>
      <p>
        <code>{address}</code> <CopyAddress address={address} />
      </p>
      <RenameControl address={address} current={privateName} />
      {focus === "longrun" ? (
        <WalletLongRun address={address} screenFigures={screenFigures} />
      ) : null}
      {loadError ? (
        <div>
          <Notice tone="error">{loadError}</Notice>
          <button type="button" onClick={() => setRetry((n) => n + 1)}>
            Réessayer
          </button>
        </div>
      ) : !detail ? (
        <div>
          <p>
            Lecture de la dernière analyse de ce trader… S'il n'a encore jamais été analysé, le
            moteur lit son historique public et calcule ses chiffres : quelques secondes, une minute
            pour un compte très actif.
          </p>
          <SkeletonChart />
          <SkeletonText />
        </div>
      ) : (
        <>
          <p className="trending-sources">
            {[
              detail.capture
                ? `Classement Hyperliquid capturé le ${dateTimeText(detail.capture.capturedAt)}${
                    detail.row ? "" : ` · compte absent du classement ${period} jours`
                  }`
                : "Aucune capture du classement Hyperliquid pour l'instant",
              detail.analysis
                ? `historique du compte analysé le ${dateTimeText(detail.analysis.analyzedAt)}`
                : null,
              detail.analysis?.fillsFrom
                ? `exécutions lues depuis le ${dateText(detail.analysis.fillsFrom)}`
                : null,
              "données publiques",
            ]
              .filter(Boolean)
              .join(" · ")}
          </p>
          {reanalysing !== null ? (
            <ProgressPanel
              title="Nouvelle analyse en cours"
              phase="Lecture de l'historique public et calcul des chiffres"
              startedAt={reanalysing}
              note="Quelques secondes à une minute…"
            />
          ) : (
            <button
              type="button"
              title="Relit l'historique public de ce trader et recalcule ses chiffres maintenant, sans IA."
              onClick={() => void runReanalyse(false)}
            >
              Réanalyser ce trader
            </button>
          )}
          {reanalyseError ? <Notice tone="error">{reanalyseError}</Notice> : null}
          {!detail.analysis ? <p>Ce trader n'a pas encore été analysé sur cette période.</p> : null}
          {detail.analysis?.status === "failed" ? (
            <p>
              La dernière analyse de ce trader a échoué
              {detail.analysis.error ? ` : ${detail.analysis.error}` : "."}
            </p>
          ) : null}
          {x && detail.analysis ? (
            <>
              <section>
                <h3>Performance · {period} jours</h3>
                <dl className="trending-facts">
                  <Fact
                    label={`PnL sur les ${period} derniers jours`}
                    value={orNone(x.pnlUsd, (v) => dollars(v, true))}
                  />
                  <Fact
                    label="Rendement"
                    help="Rendement pondéré dans le temps : les dépôts et retraits ne le faussent pas."
                    value={orNone(x.returnPct, (v) => signedPercentage(v))}
                  />
                  {detail.row ? (
                    <Fact
                      label="PnL au classement"
                      value={compactDollars(detail.row.periodPnl, true)}
                    />
                  ) : null}
                </dl>
                <PnlChart
                  curve={x.pnlCurve}
                  hours={period === 7}
                  label={`Courbe du PnL cumulé sur ${period} jours, de 0 à ${compactDollars(x.pnlCurve.at(-1)?.[1] ?? 0, true)}`}
                />
              </section>
              <section>
                <h3>Régularité</h3>
                <dl className="trending-facts">
                  <Fact
                    label="Semaines positives"
                    help="Sur les 12 dernières semaines au plus, d'après l'historique du compte."
                    value={
                      x.weeksCounted === 0 || x.weeksPositive === null
                        ? null
                        : `${x.weeksPositive} / ${x.weeksCounted}`
                    }
                  />
                  <Fact
                    label="Part des 3 meilleurs trades"
                    value={orNone(
                      x.top3Share,
                      (v) => `${percentage(v)}${v > 1 ? " · les autres trades perdent" : ""}`,
                    )}
                  />
                  <Fact
                    label="Trades qui font la moitié du gain"
                    value={orNone(x.tradesForHalfGain, (v) => fixed(v))}
                  />
                  <Fact
                    label="Gain moyen / perte moyenne"
                    value={orNone(x.winLossRatio, (v) => fixed(v, 1))}
                  />
                  <Fact label="Taux de réussite" value={orNone(x.winRate, (v) => percentage(v))} />
                </dl>
                <h3>Risque</h3>
                <dl className="trending-facts">
                  <Fact label="Drawdown max" value={orNone(x.maxDrawdownPct, drawdown)} />
                  <Fact label="Levier moyen" value={orNone(x.avgLeverage, leverage)} />
                  <Fact label="Levier max" value={orNone(x.maxLeverage, leverage)} />
                  <Fact label="Levier actuel" value={orNone(x.currentLeverage, leverage)} />
                  <Fact
                    label={
                      x.worstTradeUsd !== null && x.worstTradeUsd >= 0
                        ? "Moins bon trade (aucune perte)"
                        : "Plus forte perte"
                    }
                    value={orNone(
                      x.worstTradeUsd,
                      (v) =>
                        `${dollars(v, true)}${x.worstTradePct !== null ? ` (${signedPercentage(x.worstTradePct)} du compte)` : ""}`,
                    )}
                  />
                  <Fact
                    label="Risque par trade"
                    value={orNone(x.riskPerTrade, (v) => `${riskPerTrade(v)} du compte`)}
                  />
                  <Fact label="Liquidations" value={orNone(x.liquidations, (v) => fixed(v))} />
                  <Fact
                    label="Position la plus proche de sa liquidation"
                    value={orNone(x.nearestLiquidationPct, liquidationDistance)}
                  />
                </dl>
                <h3>Style</h3>
                <dl className="trending-facts">
                  <Fact label="Trades clôturés" value={orNone(x.trades, (v) => fixed(v))} />
                  <Fact label="Trades ouverts" value={orNone(x.openTrades, (v) => fixed(v))} />
                  <Fact
                    label="Durée moyenne de détention"
                    value={orNone(x.avgHoldingMs, (v) => holdingTime(v))}
                  />
                  <Fact
                    label="Actifs principaux"
                    value={
                      x.topAssets.length
                        ? x.topAssets
                            .map(
                              (a) =>
                                `${marketEntryOf(directory, a.coin).name} ${percentage(a.share)}`,
                            )
                            .join(" · ")
                        : null
                    }
                    help={
                      x.topAssets.length
                        ? `En part du volume ; sur Hyperliquid : ${x.topAssets.map((a) => a.coin).join(", ")}.`
                        : undefined
                    }
                  />
                  <Fact
                    label="Marchés tradés"
                    value={
                      x.assetClasses.length
                        ? x.assetClasses
                            .map(
                              (c) =>
                                `${CATEGORY_LABELS[c.category]} ${c.share > 0 && c.share < 0.01 ? "< 1 %" : percentage(c.share)}`,
                            )
                            .join(" · ")
                        : null
                    }
                  />
                  <Fact
                    label="Part long / short"
                    value={orNone(x.longShare, (v) => `${percentage(v)} / ${percentage(1 - v)}`)}
                  />
                  <Fact label="Exécutions" value={orNone(x.fills, (v) => fixed(v))} />
                  <Fact label="Volume" value={orNone(x.volumeUsd, (v) => compactDollars(v))} />
                </dl>
                <h3>Ancienneté</h3>
                <dl className="trending-facts">
                  <Fact label="Historique" value={orNone(x.historyDays, daysLong)} />
                  <Fact label="Première activité" value={orNone(x.firstActivityMs, dateText)} />
                </dl>
              </section>
              <section>
                <h3>Alertes</h3>
                {alerts.length === 0 ? (
                  <p>Aucune règle d'alerte ne s'est déclenchée sur cette période.</p>
                ) : (
                  <ul>
                    {alerts.map((a) => {
                      const [what, rule] = splitDetail(a.detail);
                      return (
                        <li key={a.kind} title={rule ?? undefined}>
                          <strong>{a.label}</strong> {what}
                        </li>
                      );
                    })}
                  </ul>
                )}
              </section>
              <section>
                <h3>Positions ouvertes</h3>
                {detail.analysis.positions.length === 0 ? (
                  <p>Aucune position ouverte au moment de l'analyse.</p>
                ) : isPhoneShell() ? (
                  <ul className="trending-positions">
                    {detail.analysis.positions.map((p) => (
                      <li key={`${p.coin}-${p.side}-${p.size}`}>
                        <strong>
                          {p.coin} {p.side === "long" ? "▲ long" : "▼ short"} ·{" "}
                          {leverage(p.leverage)}
                        </strong>
                        <small>
                          {compactDollars(p.value)} · taille {positionSize(p.size)} · liquidation{" "}
                          {orNone(p.liquidationDistance, liquidationDistance) ?? "—"}
                        </small>
                      </li>
                    ))}
                  </ul>
                ) : (
                  <table>
                    <thead>
                      <tr>
                        <th>Actif</th>
                        <th>Sens</th>
                        <th>Taille</th>
                        <th>Valeur</th>
                        <th>Levier</th>
                        <th>Liquidation</th>
                      </tr>
                    </thead>
                    <tbody>
                      {detail.analysis.positions.map((p) => (
                        <tr key={`${p.coin}-${p.side}-${p.size}`}>
                          <td>{p.coin}</td>
                          <td>{p.side === "long" ? "▲ long" : "▼ short"}</td>
                          <td>{positionSize(p.size)}</td>
                          <td>{compactDollars(p.value)}</td>
                          <td>{leverage(p.leverage)}</td>
                          <td>{orNone(p.liquidationDistance, liquidationDistance) ?? "—"}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )}
              </section>
              <section>
                <h3>
                  Analyse de l'agent{" "}
                  {detail.fiche ? <span className="trending-badge">Indicatif</span> : null}
                </h3>
                {detail.fiche ? (
                  <FicheCard fiche={detail.fiche} typed={typedFiche === detail.fiche.generatedAt} />
                ) : (refusal ?? detail.ficheRefusal) ? (
                  <p role="status">{refusal ?? detail.ficheRefusal}</p>
                ) : (
                  <div>
                    <p>
                      Une courte analyse de ces chiffres, au format du backtest fantôme : ce que
                      montrent les données, les points de vigilance, la fiabilité. L'agent ne voit
                      que les chiffres calculés ci-dessus, ni l'adresse ni le nom ; le logiciel
                      vérifie chacun de ses nombres. Une fois par jour au plus pour ce trader et
                      cette période, environ 0,001 $.
                    </p>
                    <button type="button" disabled={writing} onClick={() => void runFiche()}>
                      {writing ? "L'agent rédige…" : "Rédiger l'analyse de l'agent"}
                    </button>
                    {writing ? <p aria-live="polite">L'agent rédige l'analyse…</p> : null}
                    {agentError ? <Notice tone="error">{agentError}</Notice> : null}
                  </div>
                )}
              </section>
              <CopySection detail={detail} period={period} />
            </>
          ) : null}
          {detail.analysis?.notes.length || x?.notes.length || detail.pastReadable ? (
            <section>
              <h3>À savoir sur ces chiffres</h3>
              <ul>
                {[...new Set([...(detail.analysis?.notes ?? []), ...(x?.notes ?? [])])].map((n) => (
                  <li key={n}>{n}</li>
                ))}
              </ul>
              {detail.pastReadable ? (
                <p>
                  Ce qu'Hyperliquid ne publie plus de ce trader peut être lu auprès d'une autre
                  source, dans une limite par trader. Ce qui est lu reste gardé.{" "}
                  <button
                    type="button"
                    disabled={reanalysing !== null}
                    onClick={() => void runReanalyse(true)}
                  >
                    Lire ses exécutions passées
                  </button>
                </p>
              ) : null}
            </section>
          ) : null}
          <section>
            <h3 title="Ouvre l'onglet Copie avec l'adresse de ce trader préremplie.">
              Aller plus loin
            </h3>
            <button
              type="button"
              onClick={() => {
                copyHandOff.write({ address, source: "hyperliquid", target: "ghost" });
                navigate("copy");
              }}
            >
              Backtest fantôme
            </button>
          </section>
          <p className="trending-disclaimer">{detail.disclaimer || DISCLAIMER}</p>
        </>
      )}
    </section>
  );
  // On the phone the sheet is a modal sheet, headed by the kit's title and close button.
  return isPhoneShell() ? (
    <Sheet title={shownTitle} eyebrow={`Fiche · Hyperliquid · ${period} jours`} onClose={onClose}>
      {sheet}
    </Sheet>
  ) : (
    sheet
  );
}

/** What happened, and the rule it followed, from an alert's detail. */
export function splitDetail(detail: string): [string, string | null] {
  const at = detail.indexOf(" (règle");
  if (at < 0) return [detail, null];
  let rule = detail.slice(at + 2);
  rule = rule.replace(/\)\.?$/, "");
  return [`${detail.slice(0, at)}.`, `${rule.charAt(0).toUpperCase()}${rule.slice(1)}.`];
}

function CopySection({ detail, period }: { detail: TraderDetail; period: number }) {
  const c = detail.copy;
  if (!c) {
    return (
      <section>
        <h3>Copie à ton capital</h3>
        <p>
          Cette analyse date d'avant ces mesures : « Réanalyser ce trader » calcule ce que sa copie
          demanderait à ton capital.
        </p>
      </section>
    );
  }
  const unknown = "Impossible à mesurer à partir des données publiques.";
  const share = (v: number | null) => (v === null ? null : percentage(v));
  return (
    <section
      title={`Mesuré sur ses exécutions des ${period} jours, pour une copie proportionnelle de ce capital ; chaque chiffre se lit seul, aucun ne note ce trader. Pour la simulation complète : le backtest fantôme, ci-dessous.`}
    >
      <h3>
        Copie à ton capital · {dollars(c.capital)} · levier max {leverage(c.maxLeverage)}
      </h3>
      {!c.historyComplete ? (
        <p>
          Toutes ses exécutions de la période n'ont pas pu être lues (voir « À savoir sur ces
          chiffres ») : une copie ne peut pas être rejouée, et rien n'est mesuré.
        </p>
      ) : (
        <dl className="trending-facts">
          <Fact
            label="Volume copiable"
            value={
              c.copiableVolume === null
                ? null
                : `${percentage(c.copiableVolume)} · ${fixed(c.orders ?? 0)} ordres`
            }
            help={unknown}
          />
          <Fact label="Au-dessus de ton levier" value={share(c.aboveLeverage)} />
          <Fact label="Volume en marge isolée" value={share(c.isolatedShare)} />
          <Fact label="Volume en maker" value={share(c.makerShare)} />
          <Fact
            label="Durée médiane d'un trade"
            value={orNone(c.medianHoldingMs, (v) => holdingTime(v, true))}
          />
          <Fact
            label="Coût de copie"
            help="Frais seuls : 2 × taker 0,045 % × levier moyen × allers-retours par mois. Le backtest fantôme y ajoute délai, glissement, funding et liquidations."
            value={orNone(c.copyCostMonthly, (v) => `${percentage(v, 2)} par mois`)}
          />
        </dl>
      )}
    </section>
  );
}

function CopyAddress({ address }: { address: string }) {
  const [state, setState] = useState<"idle" | "copied" | "failed">("idle");
  useEffect(() => {
    if (state !== "copied") return;
    const t = window.setTimeout(() => setState("idle"), 2500);
    return () => window.clearTimeout(t);
  }, [state]);
  return (
    <>
      <button
        type="button"
        onClick={() => {
          const clip = navigator.clipboard;
          if (!clip) return setState("failed");
          clip.writeText(address).then(
            () => setState("copied"),
            () => setState("failed"),
          );
        }}
      >
        {state === "copied" ? "Copiée" : "Copier"}
      </button>
      <span className="visually-hidden" aria-live="polite">
        {state === "copied"
          ? "Adresse copiée."
          : state === "failed"
            ? "Copie impossible : sélectionne l'adresse à la main."
            : ""}
      </span>
      {state === "failed" ? <span>Copie impossible : sélectionne l'adresse.</span> : null}
    </>
  );
}

export function RenameControl({
  address,
  current,
  source = "hyperliquid",
}: {
  address: string;
  current: string | null;
  source?: TraderSource;
}) {
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState(current ?? "");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const close = () => {
    setOpen(false);
    setError(null);
    window.setTimeout(() => button.current?.focus(), 0);
  };
  async function save(name: string | null) {
    setSaving(true);
    setError(null);
    try {
      await traderNames.set(
        source,
        address,
        name === null || name.trim() === "" ? null : name.trim(),
      );
      close();
    } catch (e) {
      setError(errorText(e) || "Le nom n'a pas pu être enregistré.");
    } finally {
      setSaving(false);
    }
  }
  if (!open) {
    return (
      <button
        ref={button}
        type="button"
        onClick={() => {
          setValue(current ?? "");
          setOpen(true);
        }}
      >
        {current ? "Changer le nom" : "Renommer"}
      </button>
    );
  }
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        void save(value);
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          close();
        }
      }}
    >
      <label>
        Ton nom pour ce trader
        <input
          // biome-ignore lint/a11y/noAutofocus: the form opens on the user's request to type a name
          autoFocus
          value={value}
          maxLength={32}
          placeholder="Ton nom pour ce trader"
          onChange={(e) => setValue(e.target.value)}
        />
      </label>
      <button type="submit" disabled={saving}>
        {saving ? "Enregistrement…" : "Enregistrer"}
      </button>
      <button type="button" onClick={close}>
        Annuler
      </button>
      {current ? (
        <button type="button" disabled={saving} onClick={() => void save(null)}>
          Retirer le nom
        </button>
      ) : null}
      <p>Visible par toi seul : son nom public et son adresse restent sur sa fiche.</p>
      {error ? <Notice tone="error">{error}</Notice> : null}
    </form>
  );
}
