import { useId, useState } from "react";
import { Notice } from "../../kit/Notice";
import type { StrategyDetail } from "../strategyRecords";
import { CAPITAL_STEP, ENGINE_ALONE, MAX_CAPITAL } from "./backtestConstants";
import {
  type FormValues,
  normaliseCapital,
  verificationChoiceLabel,
  verificationChoices,
} from "./backtestForm";
import { percentText, periodLabel } from "./runTexts";

type Control = "period" | "capital" | "verification";

type Props = {
  detail: Pick<StrategyDetail, "version" | "status" | "strategyType" | "periods">;
  values: FormValues;
  onChange: (values: FormValues) => void;
  error: string | null;
  sending: boolean;
  /** A backtest of this version is running. */
  running: boolean;
  onLaunch: () => void;
  onCancel: (() => void) | null;
};

const FORM_HELP = `Moteur seul, sans IA : aucun appel payant. Il rejoue les règles bougie par bougie (décision à la clôture, ordre à l'ouverture suivante, le stop compté quand une bougie touche aussi l'objectif), sur les bougies des contrats perpétuels de Binance pour les années passées et celles d'Hyperliquid pour la période récente, avec les frais d'Hyperliquid. Une mesure du passé, jamais une promesse.`;

const typeNotice = {
  hybrid:
    "Stratégie hybride : en attendant le juge IA, le moteur rejoue la partie chiffrée seule et laisse de côté les conditions de jugement. Le résultat mesure les règles chiffrées, pas ta méthode entière.",
  discretionary:
    "Stratégie discrétionnaire : son entrée relève du jugement, que le moteur ne rejoue pas encore. En attendant le juge IA, le backtest ne porte que sur la partie chiffrée.",
} as const;

function helpLine(focused: Control | null, verificationPct: number): string {
  switch (focused) {
    case "period":
      return "La période rejouée, jusqu'à aujourd'hui. La première fois, son historique se télécharge : quelques minutes.";
    case "capital":
      return "Un capital fictif, de 100 à 100 000 000 USDC : il règle la taille des positions, sans argent réel.";
    case "verification":
      return verificationPct === 0
        ? "Toute la période sert à la construction : rien ne juge la stratégie hors échantillon."
        : `La construction porte sur le début de la période, la vérification sur les ${percentText(verificationPct)} de la fin : seule la vérification juge la stratégie.`;
    default:
      return ENGINE_ALONE;
  }
}

/** The settings of a new backtest of the strategy's latest version. */
export function BacktestForm({
  detail,
  values,
  onChange,
  error,
  sending,
  running,
  onLaunch,
  onCancel,
}: Props) {
  const [focused, setFocused] = useState<Control | null>(null);
  const ids = { capital: useId(), verification: useId(), help: useId() };
  const draft = detail.status === "draft";
  const focus = (control: Control) => ({
    onFocus: () => setFocused(control),
    onBlur: () => setFocused(null),
  });
  const notice =
    detail.strategyType === "hybrid" || detail.strategyType === "discretionary"
      ? typeNotice[detail.strategyType]
      : null;

  return (
    <form
      className="backtest-form"
      // The capital is normalised by the tab, never refused by the browser.
      noValidate
      aria-labelledby={`${ids.help}-title`}
      onSubmit={(event) => {
        event.preventDefault();
        if (!sending && !running) onLaunch();
      }}
    >
      <h2 id={`${ids.help}-title`} className="backtest-form__title" title={FORM_HELP}>
        Nouveau backtest · v{detail.version}
        {draft ? ", brouillon" : ""}
      </h2>
      {notice ? <Notice tone="info">{notice}</Notice> : null}
      <fieldset className="backtest-form__field" {...focus("period")}>
        <legend>Période</legend>
        <div className="backtest-form__periods">
          {detail.periods.map((years) => (
            <button
              key={years}
              type="button"
              className={`kit-button${years === values.years ? " is-chosen" : ""}`}
              aria-pressed={years === values.years}
              aria-describedby={ids.help}
              onClick={() => onChange({ ...values, years })}
            >
              {periodLabel(years)}
            </button>
          ))}
        </div>
      </fieldset>
      <div className="backtest-form__field">
        <label htmlFor={ids.capital}>Capital fictif</label>
        <span className="backtest-form__unit">
          <input
            id={ids.capital}
            type="number"
            inputMode="decimal"
            // No minimum: it would make the steps 100, 1 100, 2 100… instead of thousands.
            max={MAX_CAPITAL}
            step={CAPITAL_STEP}
            value={values.capitalText}
            aria-describedby={ids.help}
            onChange={(event) => onChange({ ...values, capitalText: event.target.value })}
            onFocus={() => setFocused("capital")}
            onBlur={() => {
              setFocused(null);
              onChange({ ...values, capitalText: String(normaliseCapital(values.capitalText)) });
            }}
          />
          <span>USDC</span>
        </span>
      </div>
      <div className="backtest-form__field">
        <label htmlFor={ids.verification}>Vérification</label>
        <select
          id={ids.verification}
          value={values.verificationPct}
          aria-describedby={ids.help}
          onChange={(event) => onChange({ ...values, verificationPct: Number(event.target.value) })}
          {...focus("verification")}
        >
          {verificationChoices(values.verificationPct).map((pct) => (
            <option key={pct} value={pct}>
              {verificationChoiceLabel(pct)}
            </option>
          ))}
        </select>
      </div>
      <p id={ids.help} className="backtest-form__help" aria-live="polite">
        {helpLine(focused, values.verificationPct)}
      </p>
      {error ? (
        <p className="backtest-form__error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="backtest-form__actions">
        <button
          type="submit"
          className="kit-button kit-button--primary"
          disabled={sending || running}
        >
          {sending ? "Démarrage…" : running ? "Backtest en cours…" : "Lancer le backtest"}
        </button>
        {onCancel ? (
          <button type="button" className="kit-link-button" onClick={onCancel}>
            Annuler
          </button>
        ) : null}
      </div>
      {draft ? (
        <p className="backtest-form__draft">
          Lancer le backtest fige cette version : ses règles ne changeront plus.
        </p>
      ) : null}
    </form>
  );
}
