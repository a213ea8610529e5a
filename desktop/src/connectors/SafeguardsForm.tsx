import { useEffect, useState } from "react";
import { ApiError } from "../foundation/apiError";
import { errorText } from "../foundation/errorText";
import { isPlainObject } from "../foundation/readers";
import { readAmount, readInteger } from "./amounts";
import type { ExecutionCalls } from "./executionCalls";
import type { ExecutionStatus, Limits } from "./executionReaders";

const OFFERED = ["BTC", "ETH", "SOL", "XRP", "BNB"];
type Key =
  | "maxDailyLoss"
  | "maxOpenPositions"
  | "maxLeverage"
  | "maxOrderNotional"
  | "maxOrdersPerMinute"
  | "allowedMarkets";

interface Values {
  maxDailyLoss: string;
  maxOpenPositions: string;
  maxLeverage: string;
  maxOrderNotional: string;
  maxOrdersPerMinute: string;
  requireStopLoss: boolean;
  allowedMarkets: string[];
}

const valuesOf = (l: Limits): Values => ({
  maxDailyLoss: l.maxDailyLoss.replace(".", ","),
  maxOpenPositions: String(l.maxOpenPositions),
  maxLeverage: String(l.maxLeverage),
  maxOrderNotional: l.maxOrderNotional.replace(".", ","),
  maxOrdersPerMinute: String(l.maxOrdersPerMinute),
  requireStopLoss: l.requireStopLoss,
  allowedMarkets: [...l.allowedMarkets],
});

/** The safeguards as they would be sent, or each field's problem. */
export function checkSafeguards(
  v: Values,
  hardMax: number,
): { limits: Limits | null; problems: Partial<Record<Key, string>> } {
  const problems: Partial<Record<Key, string>> = {};
  const amount = (k: "maxDailyLoss" | "maxOrderNotional") => {
    const r = readAmount(v[k]);
    if ("value" in r) return r.value;
    problems[k] = r.error ?? "Un montant positif.";
    return null;
  };
  const whole = (k: "maxOpenPositions" | "maxLeverage" | "maxOrdersPerMinute", max: number) => {
    const n = readInteger(v[k]);
    if (n !== null && n >= 1 && n <= max) return n;
    problems[k] = `Un nombre entier de 1 à ${max}.`;
    return null;
  };
  const daily = amount("maxDailyLoss");
  const notional = amount("maxOrderNotional");
  const positions = whole("maxOpenPositions", 20);
  const leverage = whole("maxLeverage", hardMax);
  const rate = whole("maxOrdersPerMinute", 60);
  if (v.allowedMarkets.length === 0) problems.allowedMarkets = "Garde au moins un marché.";
  else if (v.allowedMarkets.length > 20) problems.allowedMarkets = "Au plus 20 marchés.";
  if (Object.keys(problems).length > 0 || !daily || !notional || !positions || !leverage || !rate)
    return { limits: null, problems };
  return {
    limits: {
      maxDailyLoss: daily,
      maxOpenPositions: positions,
      maxLeverage: leverage,
      maxOrderNotional: notional,
      maxOrdersPerMinute: rate,
      requireStopLoss: v.requireStopLoss,
      allowedMarkets: v.allowedMarkets,
    },
    problems,
  };
}

const same = (a: Limits, b: Limits) => JSON.stringify(a) === JSON.stringify(b);

type Props = {
  calls: ExecutionCalls;
  status: ExecutionStatus;
  currency: string;
  onSaved: (s: ExecutionStatus) => void;
};

export function SafeguardsForm({ calls, status, currency, onSaved }: Props) {
  const held = status.limits;
  const [values, setValues] = useState<Values>(() => valuesOf(held));
  const [serverIssues, setServerIssues] = useState<Partial<Record<Key, string>>>({});
  const [notice, setNotice] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [savedAt, setSavedAt] = useState(0);
  const heldKey = JSON.stringify(held);
  // biome-ignore lint/correctness/useExhaustiveDependencies: reload when the held safeguards change
  useEffect(() => {
    setValues(valuesOf(held));
    setServerIssues({});
  }, [heldKey]);
  useEffect(() => {
    if (!savedAt) return;
    const t = setTimeout(() => setSavedAt(0), 2400);
    return () => clearTimeout(t);
  }, [savedAt]);
  const { limits, problems } = checkSafeguards(values, status.hardMaxLeverage);
  const canSave = limits !== null && !same(limits, held) && !saving;
  const set = (k: keyof Values, v: string | boolean | string[]) => {
    setValues({ ...values, [k]: v });
    setSavedAt(0);
    setServerIssues({ ...serverIssues, [k]: undefined });
  };
  const save = async () => {
    if (!limits || !canSave) return;
    setSaving(true);
    setNotice(null);
    try {
      onSaved(await calls.saveLimits(limits));
      setNotice("Garde-fous enregistrés : ils valent pour le prochain ordre.");
      setSavedAt(Date.now());
    } catch (e) {
      const issues: Partial<Record<Key, string>> = {};
      const rest: string[] = [];
      if (
        e instanceof ApiError &&
        e.status === 422 &&
        isPlainObject(e.body) &&
        Array.isArray(e.body.issues)
      ) {
        for (const i of e.body.issues) {
          if (!isPlainObject(i) || typeof i.message !== "string") continue;
          const head = String(i.path ?? "").split(/[./[]/)[0] as Key;
          if (head in problemsTemplate) issues[head] = i.message;
          else rest.push(i.message);
        }
      }
      setServerIssues(issues);
      setNotice(rest.length ? rest.join(" ") : Object.keys(issues).length ? null : errorText(e));
    } finally {
      setSaving(false);
    }
  };
  const markets = [...OFFERED, ...held.allowedMarkets, ...values.allowedMarkets].filter(
    (m, i, all) => all.indexOf(m) === i,
  );
  const error = (k: Key) => {
    const m = serverIssues[k] ?? problems[k];
    return m ? <span className="cx-error">{m}</span> : null;
  };
  const number = (
    k: Exclude<Key, "allowedMarkets">,
    label: string,
    hint: string,
    unit?: string,
  ) => (
    <label className="cx-field">
      {label}
      {unit ? ` (${unit})` : ""}
      <input
        inputMode="decimal"
        value={values[k]}
        aria-invalid={(serverIssues[k] ?? problems[k]) ? true : undefined}
        onChange={(e) => set(k, e.target.value)}
      />
      <span className="cx-hint">{hint}</span>
      {error(k)}
    </label>
  );
  return (
    <section className="cx-card" aria-labelledby="cx-guards">
      <h3 id="cx-guards">Garde-fous</h3>
      <p>Vérifiés par le moteur avant chaque ordre ; jamais avant une fermeture ni l'arrêt.</p>
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        {number(
          "maxDailyLoss",
          "Perte maximale par jour",
          "Atteinte, plus aucun nouvel ordre ce jour-là (jour UTC).",
          currency,
        )}
        {number(
          "maxOrderNotional",
          "Montant maximal par ordre",
          "Quantité × prix, pour un ordre.",
          currency,
        )}
        {number(
          "maxOpenPositions",
          "Positions ouvertes au plus",
          "Nombre de marchés avec une position ou un ordre en attente.",
        )}
        {number(
          "maxLeverage",
          "Levier maximal",
          `Le code plafonne à ×${status.hardMaxLeverage}, quoi qu'il arrive.`,
          "×",
        )}
        {number(
          "maxOrdersPerMinute",
          "Ordres par minute au plus",
          "Sur les 60 dernières secondes.",
        )}
        <fieldset>
          <legend>Stop</legend>
          <label>
            <input
              type="checkbox"
              checked={values.requireStopLoss}
              onChange={(e) => set("requireStopLoss", e.target.checked)}
            />{" "}
            Exiger un stop sur chaque ordre
          </label>
          <span className="cx-hint">Sans stop, le moteur refuse l'ordre.</span>
        </fieldset>
        <fieldset>
          <legend>Marchés autorisés</legend>
          {markets.map((m) => (
            <label key={m} className="cx-check">
              <input
                type="checkbox"
                checked={values.allowedMarkets.includes(m)}
                onChange={(e) =>
                  set(
                    "allowedMarkets",
                    e.target.checked
                      ? [...values.allowedMarkets, m]
                      : values.allowedMarkets.filter((x) => x !== m),
                  )
                }
              />{" "}
              {m}
            </label>
          ))}
          <span className="cx-hint">Un ordre sur un autre marché est refusé.</span>
          {error("allowedMarkets")}
        </fieldset>
        <button type="submit" disabled={!canSave}>
          {saving ? "Enregistrement…" : "Enregistrer les garde-fous"}
        </button>{" "}
        <button type="button" onClick={() => setValues(valuesOf(held))}>
          Annuler les modifications
        </button>
        {savedAt > 0 && <span className="cx-ok"> ✓ Enregistré</span>}
        {notice && <p role="status">{notice}</p>}
        <p className="cx-hint">
          Les valeurs de départ sont des propositions, à ajuster à ta façon de trader.
        </p>
      </form>
    </section>
  );
}

const problemsTemplate: Record<Key, true> = {
  maxDailyLoss: true,
  maxOpenPositions: true,
  maxLeverage: true,
  maxOrderNotional: true,
  maxOrdersPerMinute: true,
  allowedMarkets: true,
};
