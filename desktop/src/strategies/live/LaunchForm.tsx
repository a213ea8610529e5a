import { useState } from "react";
import { errorText } from "../../foundation/errorText";
import { NBSP } from "../../kit/formats/frenchText";
import { fixed, signed } from "../../kit/formats/numberFormats";
import { Notice } from "../../kit/Notice";
import type { StrategyDetail } from "../strategyRecords";
import {
  AMOUNT_HINT,
  amountText,
  amountValid,
  CAPITAL_PRESETS,
  chosenAmount,
  rewriteAmount,
} from "./liveAmount";
import { dayAt, firstDecisionText, nextClose, plainDollars } from "./liveFormat";
import { DEFAULT_MAX_RUNNING, type LiveOverviewState } from "./liveOverview";
import type { LiveRun } from "./liveRecords";
import { useNow } from "./useNow";

type Props = {
  detail: StrategyDetail;
  live: LiveOverviewState;
  active: boolean;
  onStarted: (run: LiveRun) => void;
  onOpenBacktests: () => void;
  onOpenLibrary: () => void;
  onOpenConnectors: () => void;
};

const SIZE_LINE = /(\d+(?:,\d+)?)\s*%\s*du capital/u;

/** The share of the account each trade risks: the rules' own, else read from their size line. */
export function riskShare(detail: Pick<StrategyDetail, "rules" | "lines">): number | null {
  const sizing = detail.rules.sizing;
  if (sizing && typeof sizing === "object" && !Array.isArray(sizing)) {
    const pct = (sizing as Record<string, unknown>).riskPct;
    if (typeof pct === "number" && pct > 0) return pct;
  }
  const line = detail.lines.find((l) => l.startsWith("Taille"));
  const match = line ? SIZE_LINE.exec(line) : null;
  return match?.[1] ? Number(match[1].replace(",", ".")) : null;
}

function hasTrigger(rules: Readonly<Record<string, unknown>>): boolean {
  const entries = rules.entries;
  return (
    Array.isArray(entries) &&
    entries.some((e) => e !== null && typeof e === "object" && "trigger" in e)
  );
}

function latestBacktest(detail: StrategyDetail) {
  const mine = detail.runs.filter((r) => r.version === detail.version);
  const done = mine
    .filter((r) => r.status === "done" && r.overall !== null)
    .sort((a, b) => (b.finishedAt ?? 0) - (a.finishedAt ?? 0));
  return { done: done[0] ?? null, running: mine.some((r) => r.status === "running") };
}

export function LaunchForm({
  detail,
  live,
  active,
  onStarted,
  onOpenBacktests,
  onOpenLibrary,
  onOpenConnectors,
}: Props) {
  const [preset, setPreset] = useState<number>(CAPITAL_PRESETS[0]);
  const [typed, setTyped] = useState("");
  const [account, setAccount] = useState("simulator");
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const overview = live.overview;
  const close = nextClose(Date.now(), detail.timeframe);
  const now = useNow(active, 15_000, close);
  const first = nextClose(now, detail.timeframe);

  const amount = chosenAmount(preset, typed);
  const valid = amountValid(amount);
  const running = overview?.running.length ?? 0;
  const max = overview?.maxRunning ?? DEFAULT_MAX_RUNNING;
  const draft = detail.status === "draft";
  const notSystematic = !draft && detail.strategyType !== "systematic";
  const full = running >= max;
  const refused = draft || notSystematic || full;
  const accounts = overview?.accounts ?? [];
  const held = accounts.filter((a) => a.held);
  const chosen = accounts.find((a) => a.id === account) ?? null;
  const disabled =
    refused || starting || overview === undefined || !valid || !live.calls.configured;
  const risk = riskShare(detail);

  const launch = async () => {
    if (disabled || amount === null) return;
    setStarting(true);
    setError(null);
    try {
      const run = await live.calls.start({
        strategyId: detail.strategyId,
        version: detail.version,
        fingerprint: detail.fingerprint,
        strategy: detail.rules,
        capital: amountText(amount),
        account: account === "simulator" ? null : account,
      });
      if (run.status === "running") onStarted(run);
      else setError(run.stop?.message || "Le direct n'a pas pu démarrer.");
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setStarting(false);
      live.refresh();
    }
  };

  const accountWords =
    chosen === null
      ? "un compte fictif à elle"
      : `ton ${chosen.label.charAt(0).toLowerCase()}${chosen.label.slice(1)}`;
  const backtest = latestBacktest(detail);
  const shown = backtest.done;
  const part = shown?.verification ?? shown?.overall ?? null;

  return (
    <section className="live-launch" aria-labelledby="live-launch-title">
      <h3
        id="live-launch-title"
        className="live-block__title"
        title={
          chosen === null
            ? "Un direct trade sur un compte fictif à lui : le simulateur du connecteur de ZivaV, aux prix du carnet d'Hyperliquid, sans argent ni ordre réel. Il tourne jusqu'à ce que tu l'arrêtes."
            : "Un direct trade sur ton compte démo : ses ordres partent à la plateforme, avec l'argent fictif de ta démo. Il tourne jusqu'à ce que tu l'arrêtes."
        }
      >
        Lancer en direct
      </h3>
      <p className="live-launch__sentence">
        La version {detail.version} décide à chaque clôture de bougie {detail.timeframe}, par le
        code de son backtest, sur les bougies d'Hyperliquid ; ses ordres, stop et objectif compris,
        partent seuls sur {accountWords}.
        {hasTrigger(detail.rules)
          ? " Ses entrées au franchissement, armées à la clôture, partent dès qu'un prix du flux d'Hyperliquid atteint leur niveau, sans attendre la clôture suivante."
          : ""}
      </p>

      <fieldset className="live-launch__row">
        <legend className="live-launch__label">Compte</legend>
        <button
          type="button"
          className={`live-chip${account === "simulator" ? " is-active" : ""}`}
          aria-pressed={account === "simulator"}
          onClick={() => setAccount("simulator")}
        >
          Compte fictif
        </button>
        {accounts.map((a) => (
          <button
            key={a.id}
            type="button"
            className={`live-chip${account === a.id ? " is-active" : ""}`}
            aria-pressed={account === a.id}
            disabled={a.held}
            onClick={() => setAccount(a.id)}
          >
            {a.label}
          </button>
        ))}
      </fieldset>
      {held.length > 0 ? (
        <p className="live-hint">
          {held.map((a) => a.label).join(", ")} : une autre stratégie y trade déjà, une seule à la
          fois.
        </p>
      ) : null}
      {accounts.length === 0 ? (
        <p className="live-hint">
          Pour qu'elle trade sur ta démo OKX, connecte-la d'abord.{" "}
          <button type="button" className="kit-link-button" onClick={onOpenConnectors}>
            Ouvrir Connecteurs →
          </button>
        </p>
      ) : null}
      {chosen !== null ? (
        <p className="live-hint">
          Un seul direct à la fois sur ce compte. Il doit être sans position ni ordre en attente au
          départ ; n'y trade pas à la main ensuite.
        </p>
      ) : null}

      <fieldset className="live-launch__row">
        <legend className="live-launch__label">
          {chosen === null ? "Capital du compte fictif" : "Capital engagé sur ce compte"}
        </legend>
        {CAPITAL_PRESETS.map((value) => (
          <button
            key={value}
            type="button"
            className={`live-chip${typed.trim() === "" && preset === value ? " is-active" : ""}`}
            aria-pressed={typed.trim() === "" && preset === value}
            onClick={() => {
              setPreset(value);
              setTyped("");
            }}
          >
            {plainDollars(value, 0)}
          </button>
        ))}
        <input
          className="live-launch__amount"
          aria-label="Autre montant, en dollars"
          placeholder="autre montant"
          inputMode="decimal"
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          onBlur={() => setTyped((t) => (t.trim() === "" ? "" : rewriteAmount(t)))}
          aria-invalid={typed.trim() !== "" && !valid}
        />
      </fieldset>
      {!valid ? (
        <p className="live-hint live-hint--warn" role="status">
          {AMOUNT_HINT}
        </p>
      ) : (
        <p className="live-hint">
          {risk !== null
            ? `Chaque trade risque au plus ${fixed(risk, risk % 1 === 0 ? 0 : 2)}${NBSP}% ${chosen === null ? "du compte" : "de ce capital, ses gains et pertes compris,"} au moment d'entrer, jusqu'au stop (moins quand le levier maximal plafonne la taille), soit au plus ${plainDollars((amount * risk) / 100)} au départ.`
            : "Chaque trade risque la part du capital que prévoient ses règles, jusqu'au stop."}
        </p>
      )}
      {first !== null ? <p className="live-hint">{firstDecisionText(first, now)}</p> : null}

      {draft ? (
        <Notice tone="warn">
          Cette version est un brouillon : un backtest la fige, et seule une version figée tourne en
          direct.{" "}
          <button type="button" className="kit-link-button" onClick={onOpenBacktests}>
            Lancer un backtest →
          </button>
        </Notice>
      ) : notSystematic ? (
        <Notice tone="warn">
          Stratégie hybride ou discrétionnaire : ses conditions de jugement demandent le juge IA,
          qui n'existe pas encore. Seule une stratégie systématique tourne en direct.
        </Notice>
      ) : full ? (
        <Notice tone="warn">
          Déjà {running} stratégies en direct : arrête-en une depuis la bibliothèque.{" "}
          <button type="button" className="kit-link-button" onClick={onOpenLibrary}>
            Ouvrir la bibliothèque →
          </button>
        </Notice>
      ) : null}

      <div className="live-launch__actions">
        <button
          type="button"
          className="kit-button kit-button--primary"
          disabled={disabled}
          onClick={() => void launch()}
        >
          {starting ? "Lancement…" : "Lancer en direct"}
        </button>
        {starting ? <span className="live-hint">Lecture des bougies de préchauffage…</span> : null}
      </div>
      {error !== null ? <Notice tone="error">{error}</Notice> : null}

      <div className="live-backtest">
        <h4
          className="live-block__title"
          title="Le dernier backtest de cette version : ses règles rejouées sur des années par le moteur seul, sans IA. Une mesure du passé, jamais une promesse de rendement."
        >
          Ce qu'a mesuré son backtest
        </h4>
        {shown === null || part === null ? (
          <p className="live-hint">
            {backtest.running
              ? "Un backtest de cette version tourne : ses chiffres viennent à sa fin."
              : "Aucun backtest de cette version : un backtest dit comment elle s'est comportée sur des années, sans IA."}{" "}
            {backtest.running || !draft ? (
              <button type="button" className="kit-link-button" onClick={onOpenBacktests}>
                {backtest.running ? "Voir ce backtest →" : "Lancer un backtest →"}
              </button>
            ) : null}
          </p>
        ) : (
          <>
            <p
              className="live-figure-head"
              title={
                shown.verification
                  ? `La vérification, du ${dayAt(shown.verification.startMs)} au ${dayAt(shown.verification.endMs)} : la fin de la période, que la construction n'a pas vue. C'est elle qui juge la stratégie.`
                  : "Ce backtest n'a pas gardé de vérification : ses chiffres sont ceux de toute la période."
              }
            >
              {shown.verification ? "Vérification" : "Toute la période"} · {part.trades} trade
              {part.trades > 1 ? "s" : ""}
            </p>
            <dl className="live-figures">
              <div>
                <dt>Résultat</dt>
                <dd className="figure">{`${signed(part.returnPct, 2)}${NBSP}%`}</dd>
              </div>
              <div>
                <dt>Espérance</dt>
                <dd className="figure">
                  {part.expectancyR === null ? "—" : `${signed(part.expectancyR, 2)}${NBSP}R`}
                </dd>
              </div>
              <div>
                <dt>Drawdown maximal</dt>
                <dd className="figure">
                  {part.maxDrawdownPct === null ? "—" : `${fixed(part.maxDrawdownPct, 1)}${NBSP}%`}
                </dd>
              </div>
            </dl>
            <p className="live-hint">
              {shown.request.years} an{shown.request.years > 1 ? "s" : ""} · du{" "}
              {new Date(part.startMs).toLocaleDateString("fr-FR")} au{" "}
              {new Date(part.endMs).toLocaleDateString("fr-FR")} · une mesure du passé{" "}
              <button type="button" className="kit-link-button" onClick={onOpenBacktests}>
                Voir ce backtest →
              </button>
            </p>
          </>
        )}
      </div>
    </section>
  );
}
