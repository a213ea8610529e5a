import type { ReactNode } from "react";
import { useMarketDirectory } from "../../foundation/markets/useMarketDirectory";
import { fieldIssues, newIndicator } from "./profileDraft";
import {
  actionLabel,
  decisionIntervalLabel,
  directionLabel,
  indicatorLabel,
  intervalLabel,
  originLabel,
  ruleKindLabel,
} from "./profileLabels";
import {
  DECISION_INTERVALS,
  DIRECTIONS,
  INDICATOR_KINDS,
  INTERVALS,
  type Indicator,
  type IndicatorKind,
  type Issue,
  type ProfileContent,
  RULE_KINDS,
  type Rule,
} from "./profileRecords";

type Props = {
  content: ProfileContent;
  issues: readonly Issue[];
  readOnly: boolean;
  triggerTexts: Record<string, string>;
  onChange: (content: ProfileContent) => void;
};

const FALLBACK_MARKETS = ["BTC", "ETH", "SOL", "HYPE"];

function Problems({ issues, path }: { issues: readonly Issue[]; path: string }) {
  const messages = fieldIssues(issues, path);
  if (messages.length === 0) return null;
  return (
    <span className="profiles-issue" role="alert">
      {messages.join(" ")}
    </span>
  );
}

function Field({
  label,
  children,
  issues,
  path,
}: {
  label: string;
  children: ReactNode;
  issues: readonly Issue[];
  path: string;
}) {
  return (
    // biome-ignore lint/a11y/noLabelWithoutControl: the control comes in as the children
    <label className="profiles-field">
      <span>{label}</span>
      {children}
      <Problems issues={issues} path={path} />
    </label>
  );
}

/** The old editor's sections: the frame, the guide, indicators, examples, questions and triggers. */
export function ProfileForm({ content, issues, readOnly, triggerTexts, onChange }: Props) {
  const directory = useMarketDirectory();
  const offered =
    directory && directory.source.length > 0
      ? directory.source.map((m) => m.coin)
      : FALLBACK_MARKETS;
  const f = content.frame;
  const g = content.guide;
  const setFrame = (patch: Partial<ProfileContent["frame"]>) =>
    onChange({ ...content, frame: { ...f, ...patch } });
  const setGuide = (patch: Partial<ProfileContent["guide"]>) =>
    onChange({ ...content, guide: { ...g, ...patch } });
  const setRule = (i: number, patch: Partial<Rule>) =>
    setGuide({ rules: g.rules.map((r, k) => (k === i ? { ...r, ...patch } : r)) });
  const setIndicator = (i: number, next: Indicator) =>
    setGuide({ indicators: g.indicators.map((x, k) => (k === i ? next : x)) });
  const num = (value: string) =>
    value.trim() === "" ? Number.NaN : Number(value.replace(",", "."));
  const nextRuleId = () =>
    `R${g.rules.reduce((n, r) => Math.max(n, Number(r.id.slice(1)) || 0), 0) + 1}`;

  return (
    <fieldset className="profiles-form" disabled={readOnly}>
      <section className="profiles-section" aria-labelledby="profiles-frame">
        <h3 id="profiles-frame">Le cadre</h3>
        <Field label="Nom du profil" issues={issues} path="name">
          <input
            type="text"
            maxLength={80}
            value={content.name}
            onChange={(e) => onChange({ ...content, name: e.target.value })}
          />
        </Field>
        <div className="profiles-field">
          <span>Marchés (10 au plus)</span>
          <div className="profiles-chips">
            {[...new Set([...f.markets, ...offered.slice(0, 12)])].map((coin) => (
              <label key={coin} className="profiles-chip">
                <input
                  type="checkbox"
                  checked={f.markets.includes(coin)}
                  disabled={!f.markets.includes(coin) && f.markets.length >= 10}
                  onChange={(e) =>
                    setFrame({
                      markets: e.target.checked
                        ? [...f.markets, coin]
                        : f.markets.filter((m) => m !== coin),
                    })
                  }
                />
                {coin}
              </label>
            ))}
          </div>
          <Problems issues={issues} path="frame.markets" />
        </div>
        <div className="profiles-field">
          <span>Intervalles</span>
          <div className="profiles-chips">
            {INTERVALS.map((i) => (
              <label key={i} className="profiles-chip">
                <input
                  type="checkbox"
                  checked={f.intervals.includes(i)}
                  onChange={(e) =>
                    setFrame({
                      intervals: e.target.checked
                        ? INTERVALS.filter((x) => x === i || f.intervals.includes(x))
                        : f.intervals.filter((x) => x !== i),
                    })
                  }
                />
                {intervalLabel[i]}
              </label>
            ))}
          </div>
          <Problems issues={issues} path="frame.intervals" />
        </div>
        <div className="profiles-row">
          <Field label="Décision" issues={issues} path="frame.decisionInterval">
            <select
              value={f.decisionInterval}
              onChange={(e) =>
                setFrame({ decisionInterval: e.target.value as typeof f.decisionInterval })
              }
            >
              {DECISION_INTERVALS.map((d) => (
                <option key={d} value={d}>
                  {decisionIntervalLabel[d]}
                </option>
              ))}
            </select>
          </Field>
          <Field label="Sens" issues={issues} path="frame.directions">
            <select
              value={f.directions}
              onChange={(e) => setFrame({ directions: e.target.value as typeof f.directions })}
            >
              {DIRECTIONS.map((d) => (
                <option key={d} value={d}>
                  {directionLabel[d]}
                </option>
              ))}
            </select>
          </Field>
        </div>
        <div className="profiles-row">
          {(
            [
              ["riskPerTradePct", "Risque par trade (%)"],
              ["maxLeverage", "Levier maximal"],
              ["maxOpenPositions", "Positions ouvertes au plus"],
              ["maxDailyLossPct", "Perte du jour au plus (%)"],
            ] as const
          ).map(([key, label]) => (
            <Field key={key} label={label} issues={issues} path={`frame.${key}`}>
              <input
                type="number"
                step="any"
                value={Number.isFinite(f[key]) ? f[key] : ""}
                onChange={(e) => setFrame({ [key]: num(e.target.value) })}
              />
            </Field>
          ))}
        </div>
        <label className="profiles-check">
          <input
            type="checkbox"
            checked={f.takeProfitRequired}
            onChange={(e) => setFrame({ takeProfitRequired: e.target.checked })}
          />
          Un objectif est obligatoire
        </label>
      </section>

      <section className="profiles-section" aria-labelledby="profiles-guide">
        <h3 id="profiles-guide">La stratégie dans tes mots</h3>
        <Field label="Ta méthode (4000 caractères au plus)" issues={issues} path="guide.summary">
          <textarea
            rows={6}
            maxLength={4000}
            value={g.summary}
            onChange={(e) => setGuide({ summary: e.target.value })}
          />
        </Field>
        <label className="profiles-check">
          <input
            type="checkbox"
            checked={g.useFunding}
            onChange={(e) => setGuide({ useFunding: e.target.checked })}
          />
          L'IA lit aussi le financement
        </label>
      </section>

      <section className="profiles-section" aria-labelledby="profiles-rules">
        <h3 id="profiles-rules">Les règles · {g.rules.length}</h3>
        <Problems issues={issues} path="guide.rules" />
        <ol className="profiles-list">
          {g.rules.map((rule, i) => (
            <li key={rule.id} className="profiles-item">
              <div className="profiles-row">
                <strong>{rule.id}</strong>
                <select
                  aria-label={`Genre de la règle ${rule.id}`}
                  value={rule.kind}
                  onChange={(e) => setRule(i, { kind: e.target.value as Rule["kind"] })}
                >
                  {RULE_KINDS.map((k) => (
                    <option key={k} value={k}>
                      {ruleKindLabel[k]}
                    </option>
                  ))}
                </select>
                <span className="profiles-faint">{originLabel[rule.origin]}</span>
                <label className="profiles-check">
                  <input
                    type="checkbox"
                    checked={rule.status === "validated"}
                    onChange={(e) =>
                      setRule(i, { status: e.target.checked ? "validated" : "proposed" })
                    }
                  />
                  Validée
                </label>
                <button
                  type="button"
                  className="kit-link-button"
                  onClick={() => setGuide({ rules: g.rules.filter((_, k) => k !== i) })}
                >
                  Retirer {rule.id}
                </button>
              </div>
              <textarea
                aria-label={`Texte de la règle ${rule.id}`}
                rows={2}
                maxLength={1000}
                value={rule.text}
                onChange={(e) => setRule(i, { text: e.target.value })}
              />
              {rule.source ? <span className="profiles-faint">{rule.source}</span> : null}
              <Problems issues={issues} path={`guide.rules[${i}].text`} />
              <Problems issues={issues} path={`guide.rules[${i}].id`} />
            </li>
          ))}
        </ol>
        {g.rules.length < 50 ? (
          <button
            type="button"
            className="kit-button"
            onClick={() =>
              setGuide({
                rules: [
                  ...g.rules,
                  {
                    id: nextRuleId(),
                    kind: "entry_long",
                    text: "",
                    status: "proposed",
                    origin: "trader",
                    replaces: null,
                    source: "",
                  },
                ],
              })
            }
          >
            Ajouter une règle
          </button>
        ) : null}
      </section>

      <section className="profiles-section" aria-labelledby="profiles-indicators">
        <h3 id="profiles-indicators">Les indicateurs · {g.indicators.length}</h3>
        <ul className="profiles-list">
          {g.indicators.map((ind, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: an indicator has no id; its place in the list is its identity
            <li key={`${ind.kind}-${i}`} className="profiles-item profiles-row">
              <span>{indicatorLabel[ind.kind]}</span>
              <select
                aria-label="Intervalle de l'indicateur"
                value={ind.interval}
                onChange={(e) =>
                  setIndicator(i, { ...ind, interval: e.target.value as Indicator["interval"] })
                }
              >
                {INTERVALS.map((x) => (
                  <option key={x} value={x}>
                    {intervalLabel[x]}
                  </option>
                ))}
              </select>
              {ind.kind === "macd" ? (
                (["fast", "slow", "signal"] as const).map((k) => (
                  <input
                    key={k}
                    type="number"
                    aria-label={k}
                    value={ind[k]}
                    onChange={(e) => setIndicator(i, { ...ind, [k]: num(e.target.value) })}
                  />
                ))
              ) : (
                <input
                  type="number"
                  aria-label="Période"
                  value={ind.period}
                  onChange={(e) =>
                    setIndicator(i, { ...ind, period: num(e.target.value) } as Indicator)
                  }
                />
              )}
              {ind.kind === "bollinger" ? (
                <input
                  type="number"
                  step="any"
                  aria-label="Écarts-types"
                  value={ind.stddev}
                  onChange={(e) => setIndicator(i, { ...ind, stddev: num(e.target.value) })}
                />
              ) : null}
              <button
                type="button"
                className="kit-link-button"
                onClick={() => setGuide({ indicators: g.indicators.filter((_, k) => k !== i) })}
              >
                Retirer
              </button>
              <Problems issues={issues} path={`guide.indicators[${i}].interval`} />
              <Problems issues={issues} path={`guide.indicators[${i}]`} />
            </li>
          ))}
        </ul>
        {g.indicators.length < 12 ? (
          <label className="profiles-field profiles-field--inline">
            <span>Ajouter un indicateur</span>
            <select
              value=""
              onChange={(e) => {
                if (e.target.value === "") return;
                setGuide({
                  indicators: [
                    ...g.indicators,
                    newIndicator(e.target.value as IndicatorKind, f.intervals[0] ?? "1h"),
                  ],
                });
              }}
            >
              <option value="">Choisir…</option>
              {INDICATOR_KINDS.map((k) => (
                <option key={k} value={k}>
                  {indicatorLabel[k]}
                </option>
              ))}
            </select>
          </label>
        ) : null}
      </section>

      <section className="profiles-section" aria-labelledby="profiles-questions">
        <h3 id="profiles-questions">Les questions et précisions · {g.clarifications.length}</h3>
        <ul className="profiles-list">
          {g.clarifications.map((c, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: two questions may read alike; their place tells them apart
            <li key={`${i}-${c.question}`} className="profiles-item">
              <p>
                <span className="profiles-faint">
                  {c.askedBy === "ai" ? "L'IA demande" : "Tu précises"} :
                </span>{" "}
                {c.question}
              </p>
              <textarea
                aria-label={`Réponse à : ${c.question}`}
                rows={2}
                maxLength={2000}
                value={c.answer}
                onChange={(e) =>
                  setGuide({
                    clarifications: g.clarifications.map((x, k) =>
                      k === i ? { ...x, answer: e.target.value } : x,
                    ),
                  })
                }
              />
              <button
                type="button"
                className="kit-link-button"
                onClick={() =>
                  setGuide({ clarifications: g.clarifications.filter((_, k) => k !== i) })
                }
              >
                Supprimer la question
              </button>
              <Problems issues={issues} path={`guide.clarifications[${i}].question`} />
            </li>
          ))}
        </ul>
      </section>

      <section className="profiles-section" aria-labelledby="profiles-examples">
        <h3 id="profiles-examples">Les exemples · {g.examples.length}</h3>
        <ul className="profiles-list">
          {g.examples.map((e, i) => (
            <li key={`${e.market}-${e.time}`} className="profiles-item profiles-row">
              <span>
                {e.market} · {intervalLabel[e.interval]} ·{" "}
                {new Date(e.time).toISOString().slice(0, 16).replace("T", " ")} UTC ·{" "}
                {actionLabel[e.action]}
                {e.ruleIds.length ? ` · ${e.ruleIds.join(", ")}` : ""}
              </span>
              {e.note ? <span className="profiles-faint">{e.note}</span> : null}
              <button
                type="button"
                className="kit-link-button"
                onClick={() => setGuide({ examples: g.examples.filter((_, k) => k !== i) })}
              >
                Retirer
              </button>
            </li>
          ))}
        </ul>
        {g.examples.length === 0 ? (
          <p className="profiles-faint">Une situation de l'épreuve peut devenir un exemple.</p>
        ) : null}
      </section>

      <section className="profiles-section" aria-labelledby="profiles-triggers">
        <h3 id="profiles-triggers">Les déclencheurs · {g.triggers.length}</h3>
        <ul className="profiles-list">
          {g.triggers.map((t, i) => (
            <li key={t.id} className="profiles-item">
              <div className="profiles-row">
                <strong>{t.id}</strong>
                <span>{triggerTexts[t.id] ?? (t.side === "long" ? "Achat" : "Vente")}</span>
                <span className="profiles-faint">{t.ruleIds.join(", ")}</span>
                <label className="profiles-check">
                  <input
                    type="checkbox"
                    checked={t.status === "validated"}
                    onChange={(e) =>
                      setGuide({
                        triggers: g.triggers.map((x, k) =>
                          k === i
                            ? { ...x, status: e.target.checked ? "validated" : "proposed" }
                            : x,
                        ),
                      })
                    }
                  />
                  Validé
                </label>
                <button
                  type="button"
                  className="kit-link-button"
                  onClick={() => setGuide({ triggers: g.triggers.filter((_, k) => k !== i) })}
                >
                  Retirer {t.id}
                </button>
              </div>
              {t.note ? <span className="profiles-faint">{t.note}</span> : null}
            </li>
          ))}
        </ul>
      </section>
    </fieldset>
  );
}
