import { useId, useState } from "react";
import { useMarketDirectory } from "../../foundation/markets/useMarketDirectory";
import { isPhoneShell } from "../../kit/phoneShell";
import { coinSuggestions } from "../coinSuggestions";
import {
  addExcluded,
  type Checked,
  DEFAULT_FORM,
  type FormValues,
  formSummary,
  PERIOD_LABELS,
  SIZING_LABELS,
} from "../ghostForm";
import { GHOST_PERIODS, type GhostPeriod } from "../ghostRecords";

type Props = {
  values: FormValues;
  checked: Checked;
  coins: readonly string[];
  untenable: ReadonlyMap<GhostPeriod, string>;
  onChange: (values: FormValues) => void;
  onReuse: (() => void) | null;
};

const HELP =
  "Le moteur rejoue chaque exécution du trader comme une copie : après ton délai, au prix du marché sans jamais faire mieux que le trader, avec slippage, frais et funding, en ignorant les ordres sous 10 $, en reprenant les positions déjà ouvertes au début de la période, et en vérifiant la liquidation de ta copie. Rien n'est engagé : une simulation sur l'historique public, gardé en cache, que relancer avec d'autres réglages ne retélécharge pas.";

function NumberField(props: {
  label: string;
  unit: string;
  value: string;
  hint: string;
  problem: string | undefined;
  onChange: (text: string) => void;
}) {
  const id = useId();
  return (
    <div className="copy-field">
      <label htmlFor={id}>{props.label}</label>
      <span className="copy-field__input">
        <input
          id={id}
          inputMode="decimal"
          value={props.value}
          aria-invalid={props.problem ? true : undefined}
          aria-describedby={`${id}-hint`}
          onChange={(e) => props.onChange(e.target.value)}
        />
        <span aria-hidden="true">{props.unit}</span>
      </span>
      <p id={`${id}-hint`} className={props.problem ? "copy-problem" : "copy-help"}>
        {props.problem ?? props.hint}
      </p>
    </div>
  );
}

export function GhostForm({ values, checked, coins, untenable, onChange, onReuse }: Props) {
  const [coin, setCoin] = useState("");
  const [periodStatus, setPeriodStatus] = useState<string | null>(null);
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const listId = useId();
  const set = (patch: Partial<FormValues>) => onChange({ ...values, ...patch });
  const p = checked.problems;
  const open = advancedOpen || checked.advancedProblem;
  const summary = formSummary(values);
  const phone = isPhoneShell();
  const directory = useMarketDirectory();
  const suggested = phone
    ? coinSuggestions([...(directory?.entries.values() ?? [])], values.excludedCoins, coin)
    : null;
  const exclude = () => {
    onChange(addExcluded(values, coin));
    setCoin("");
  };
  return (
    <section className="copy-card copy-form" aria-labelledby="ghost-form-title">
      <h2 id="ghost-form-title" title={HELP}>
        Réglages de la copie
      </h2>
      <fieldset className="copy-periods">
        <legend>Période</legend>
        {GHOST_PERIODS.map((days) => {
          const why = untenable.get(days);
          return (
            <button
              key={days}
              type="button"
              aria-pressed={values.periodDays === days}
              aria-disabled={why ? true : undefined}
              className={why ? "is-unavailable" : undefined}
              title={why}
              onClick={() => {
                if (why) setPeriodStatus(why);
                else {
                  setPeriodStatus(null);
                  set({ periodDays: days });
                }
              }}
            >
              {PERIOD_LABELS[days]}
            </button>
          );
        })}
      </fieldset>
      {periodStatus ? (
        <p className="copy-help" role="status">
          {periodStatus}
        </p>
      ) : null}
      <NumberField
        label="Capital de départ"
        unit="$"
        value={values.capital}
        hint="De 100 $ à 10 M$."
        problem={p.capital}
        onChange={(capital) => set({ capital })}
      />
      <fieldset className="copy-sizing">
        <legend>Taille de chaque ordre</legend>
        {(["proportional", "fixed"] as const).map((sizing) => (
          <label key={sizing}>
            <input
              type="radio"
              name="ghost-sizing"
              checked={values.sizing === sizing}
              onChange={() => set({ sizing })}
            />{" "}
            {SIZING_LABELS[sizing]}
          </label>
        ))}
        <p className="copy-help">
          {values.sizing === "proportional"
            ? "Ta position suit la sienne, à la taille de ton capital rapportée à son compte."
            : "Chaque ouverture vaut le montant ci-contre ; renforcements et réductions suivent en proportion."}
        </p>
      </fieldset>
      {values.sizing === "fixed" ? (
        <NumberField
          label="Montant par trade"
          unit="$"
          value={values.fixedNotional}
          hint="De 10 $ à 1 M$ par ouverture."
          problem={p.fixedNotional}
          onChange={(fixedNotional) => set({ fixedNotional })}
        />
      ) : null}
      <details
        className="copy-advanced"
        open={open}
        onToggle={(e) => setAdvancedOpen((e.target as HTMLDetailsElement).open)}
      >
        <summary>
          Réglages avancés <span className="copy-help">{summary}</span>
        </summary>
        <NumberField
          label="Levier maximal"
          unit="×"
          value={values.maxLeverage}
          hint="Plafonne l'exposition de ta copie, de ×1 à ×50."
          problem={p.maxLeverage}
          onChange={(maxLeverage) => set({ maxLeverage })}
        />
        <NumberField
          label="Délai de copie"
          unit="s"
          value={values.delayS}
          hint="Entre l'exécution du trader et la tienne, de 0 à 600 s."
          problem={p.delayS}
          onChange={(delayS) => set({ delayS })}
        />
        <NumberField
          label="Slippage"
          unit="pb"
          value={values.slippageBps}
          hint="En points de base : 5 pb = 0,05 % du prix."
          problem={p.slippageBps}
          onChange={(slippageBps) => set({ slippageBps })}
        />
        <div className="copy-field">
          <label>
            <input
              type="checkbox"
              role="switch"
              aria-checked={values.stopOn}
              checked={values.stopOn}
              onChange={(e) => set({ stopOn: e.target.checked })}
            />{" "}
            Arrêt automatique
          </label>
          {values.stopOn ? (
            <span className="copy-field__input">
              <span>si −</span>
              <input
                aria-label="Seuil d'arrêt"
                inputMode="decimal"
                value={values.stopLossPct}
                aria-invalid={p.stopLossPct ? true : undefined}
                onChange={(e) => set({ stopLossPct: e.target.value })}
              />
              <span>%</span>
            </span>
          ) : null}
          <p className={p.stopLossPct ? "copy-problem" : "copy-help"}>
            {p.stopLossPct ??
              "La copie s'arrête si elle perd plus que ce pourcentage de son capital de départ."}
          </p>
        </div>
        <div className="copy-field">
          <label htmlFor={`${listId}-coin`}>Ajouter un actif à exclure</label>
          <span className="copy-field__input">
            <input
              id={`${listId}-coin`}
              list={listId}
              value={coin}
              placeholder="BTC, Tesla, or…"
              onChange={(e) => {
                const typed = e.target.value;
                if (typed.endsWith(",")) {
                  onChange(addExcluded(values, typed.slice(0, -1)));
                  setCoin("");
                } else setCoin(typed);
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  exclude();
                } else if (
                  e.key === "Backspace" &&
                  coin === "" &&
                  values.excludedCoins.length > 0
                ) {
                  set({ excludedCoins: values.excludedCoins.slice(0, -1) });
                }
              }}
            />
            <button type="button" className="kit-button" onClick={exclude}>
              Exclure
            </button>
          </span>
          {suggested ? (
            <ul className="copy-chips" aria-label="Suggestions">
              {suggested.shown.map((e) => (
                <li key={e.coin}>
                  <button
                    type="button"
                    onClick={() => {
                      onChange(addExcluded(values, e.coin));
                      setCoin("");
                    }}
                  >
                    {e.name === e.coin ? e.coin : `${e.name} (${e.coin})`}
                  </button>
                </li>
              ))}
              {suggested.more > 0 ? <li>{suggested.more} de plus : précise ta recherche</li> : null}
            </ul>
          ) : null}
          <datalist id={listId}>
            {coins.map((c) => (
              <option key={c} value={c} />
            ))}
          </datalist>
          <p className="copy-help">Les trades du trader sur ces marchés ne sont pas copiés.</p>
          {values.excludedCoins.length > 0 ? (
            <ul className="copy-chips" aria-label="Actifs exclus">
              {values.excludedCoins.map((c) => (
                <li key={c}>
                  {c}
                  <button
                    type="button"
                    aria-label={`Ne plus exclure ${c}`}
                    onClick={() =>
                      set({ excludedCoins: values.excludedCoins.filter((x) => x !== c) })
                    }
                  >
                    ×
                  </button>
                </li>
              ))}
            </ul>
          ) : null}
        </div>
      </details>
      <div className="copy-form__reuse">
        <button
          type="button"
          className="kit-button"
          disabled={onReuse === null}
          onClick={() => onReuse?.()}
        >
          Reprendre les réglages du backtest ouvert
        </button>
        <button type="button" className="kit-button" onClick={() => onChange(DEFAULT_FORM)}>
          Réglages par défaut
        </button>
      </div>
    </section>
  );
}
