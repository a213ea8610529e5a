import { useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { dollars, fixed, percentage } from "../../kit/formats/numberFormats";
import { Notice } from "../../kit/Notice";
import { AnswerGuard } from "../answerGuard";
import { PnlChart } from "../PnlChart";
import { dateText, dateTimeText, daysLong, drawdown } from "../traderFormats";
import type { TraderSource } from "../traderRecords";
import { readLongRunCurve } from "./longRunCalls";
import type { LongRunMeasures } from "./longRunRecords";
import type { Span } from "./platformWords";

// The sheet's "Dans la durée" block: the long-run measures, their curve when read, their notes.

const SPAN_WORDS: Record<Span, { months: string; drawdown: string; pnl: string; start: string }> = {
  account: {
    months:
      "Blocs de 30 jours comptés à rebours depuis la lecture : ceux où son PnL a monté de plus d'un point de base de son compte.",
    drawdown: "Drawdown max depuis l'ouverture",
    pnl: "PnL des perpétuels",
    start: "Activité en perpétuels depuis",
  },
  published: {
    months:
      "Blocs de 30 jours comptés à rebours depuis la lecture : ceux où son PnL a monté de plus d'un point de base du montant investi.",
    drawdown: "Drawdown max sur la période lue",
    pnl: "PnL sur la période lue",
    start: "Début de la période lue",
  },
  closed: {
    months:
      "Blocs de 30 jours comptés à rebours depuis la lecture : ceux où son PnL, celui des positions clôturées, a monté de plus de 1 $.",
    drawdown: "Drawdown max sur la période lue",
    pnl: "PnL des positions clôturées",
    start: "Début de la période lue",
  },
};
const DEFAULT_HELP =
  "La vie du compte, en perpétuels, lue dans son historique depuis l'ouverture ; chaque mesure se lit seule, aucune ne note le trader.";
const DEFAULT_SCREEN_NOTE =
  "l'analyse de ce trader est antérieure à ces mesures. « Réanalyser ce trader » les calcule avec la courbe.";
const UNKNOWN = "Impossible à calculer à partir des données publiques.";

function Fact({
  label,
  value,
  note,
  help,
  tone,
}: {
  label: string;
  value: string | null;
  note?: string | null;
  help?: string;
  tone?: "up" | "down" | null;
}) {
  return (
    <div className="trending-fact">
      <dt title={help}>{label}</dt>
      <dd title={value === null ? UNKNOWN : undefined} className={tone ? `is-${tone}` : undefined}>
        {value ?? "—"}
        {note ? <small> · {note}</small> : null}
      </dd>
    </div>
  );
}

const ratio = (p: number | null, c: number) => (p === null ? "—" : `${p} / ${c}`);
const toneOf = (v: number | null) => (v === null || v === 0 ? null : v > 0 ? "up" : "down");

export interface LongRunBlockProps {
  readonly measures: LongRunMeasures;
  readonly curve: readonly (readonly [number, number])[] | null;
  readonly notes: readonly string[];
  /** The screen's read instant when the figures are the list's. */
  readonly screenReadAt: number | null;
  readonly screenNote?: string;
  readonly help?: string;
  readonly span: Span;
}

export function LongRunBlock({
  measures: m,
  curve,
  notes,
  screenReadAt,
  screenNote = DEFAULT_SCREEN_NOTE,
  help = DEFAULT_HELP,
  span,
}: LongRunBlockProps) {
  const w = SPAN_WORDS[span];
  if (m.since === null) {
    return (
      <section className="longrun-block" aria-label="Dans la durée">
        <h3 title={help}>Dans la durée</h3>
        <p>{notes[0] ?? "Aucune activité en perpétuels dans l'historique du compte."}</p>
      </section>
    );
  }
  const last = curve?.length ? (curve[curve.length - 1]?.[1] ?? 0) : null;
  return (
    <section className="longrun-block" aria-label="Dans la durée">
      <h3 title={help}>Dans la durée</h3>
      {screenReadAt !== null ? (
        <p className="trending-sources">
          Chiffres du crible, lus le {dateTimeText(screenReadAt)} : {screenNote}
        </p>
      ) : null}
      {curve ? (
        <PnlChart
          curve={curve}
          hours={false}
          label={`Courbe du PnL cumulé des perpétuels depuis le ${dateText(m.since)}, de 0 à ${dollars(last ?? 0, true)}`}
        />
      ) : screenReadAt === null ? (
        <p>Pas de courbe de PnL</p>
      ) : null}
      <dl className="trending-facts">
        <Fact
          label="Mois positifs"
          help={w.months}
          value={m.monthsPositive === null ? null : ratio(m.monthsPositive, m.monthsCounted)}
          note={m.monthsFlat > 0 ? `dont ${m.monthsFlat} plat${m.monthsFlat > 1 ? "s" : ""}` : null}
        />
        <Fact
          label="Avant les 90 derniers jours"
          value={
            m.earlierMonthsCounted ? ratio(m.earlierMonthsPositive, m.earlierMonthsCounted) : null
          }
        />
        <Fact
          label="Les 90 derniers jours"
          help="Un hors échantillon : les 3 derniers mois, lus à part des mois d'avant."
          tone={toneOf(m.recentPnlUsd)}
          value={
            m.recentPnlUsd === null
              ? m.recentMonthsCounted
                ? ratio(m.recentMonthsPositive, m.recentMonthsCounted)
                : null
              : `${dollars(m.recentPnlUsd, true)} · ${m.recentMonthsPositive ?? 0} / ${m.recentMonthsCounted} mois`
          }
        />
        <Fact
          label="Part du meilleur mois"
          help="Le PnL de son meilleur mois rapporté au PnL de tous les mois comptés. Au-delà de 100 % : les autres mois perdent."
          value={m.bestMonthShare === null ? null : percentage(m.bestMonthShare)}
          note={
            m.bestMonthShare !== null && m.bestMonthShare > 1 ? "les autres mois perdent" : null
          }
        />
        <Fact
          label={w.drawdown}
          value={m.maxDrawdownPct === null ? null : drawdown(m.maxDrawdownPct)}
        />
        <Fact
          label="Drawdown actuel"
          value={m.currentDrawdownPct === null ? null : drawdown(m.currentDrawdownPct)}
        />
        <Fact
          label="Plus longue période sous un sommet"
          value={m.longestUnderwaterDays === null ? null : daysLong(m.longestUnderwaterDays)}
        />
        <Fact
          label="Linéarité de la courbe"
          help="R² de la courbe de PnL face à une droite qui monte, de 0 à 1."
          value={m.linearity === null ? null : fixed(m.linearity, 2)}
        />
        <Fact
          label={w.pnl}
          tone={toneOf(m.pnlUsd)}
          value={m.pnlUsd === null ? null : dollars(m.pnlUsd, true)}
        />
        <Fact label={w.start} value={dateText(m.since)} />
      </dl>
      {notes.length ? (
        <ul className="longrun-notes">
          {notes.map((n) => (
            <li key={n}>{n}</li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

export interface ScreenFigures {
  readonly measures: LongRunMeasures;
  readonly readAt: number;
}

/**
 * A Hyperliquid wallet's block: its curve read from the long-run call, the screen's figures
 * meanwhile. An answer for another wallet than the one now shown is dropped.
 */
export function WalletLongRun({
  address,
  screenFigures,
}: {
  address: string;
  screenFigures: ScreenFigures | null;
}) {
  const guard = useRef(new AnswerGuard(address));
  const [curve, setCurve] = useState<{
    measures: LongRunMeasures;
    curve: readonly (readonly [number, number])[];
    notes: readonly string[];
  } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [retry, setRetry] = useState(0);
  // biome-ignore lint/correctness/useExhaustiveDependencies: `retry` reads again
  useEffect(() => {
    guard.current.change(address);
    const request = guard.current.begin();
    setCurve(null);
    setError(null);
    readLongRunCurve(apiClient, "hyperliquid" as TraderSource, address, request.signal)
      .then((t) => {
        if (request.current())
          setCurve({ measures: t.longRun, curve: t.longRun.curve, notes: t.longRun.notes });
      })
      .catch((e: unknown) => {
        if (request.current()) setError(errorText(e));
      });
    return () => guard.current.abortAll();
  }, [address, retry]);
  if (curve) {
    return (
      <LongRunBlock
        measures={curve.measures}
        curve={curve.curve}
        notes={curve.notes}
        screenReadAt={null}
        span="account"
      />
    );
  }
  return (
    <>
      {screenFigures ? (
        <LongRunBlock
          measures={screenFigures.measures}
          curve={null}
          notes={[]}
          screenReadAt={screenFigures.readAt}
          screenNote="sa courbe est en cours de lecture sur Hyperliquid."
          span="account"
        />
      ) : !error ? (
        <p>Lecture de son historique sur Hyperliquid, depuis l'ouverture…</p>
      ) : null}
      {error ? (
        <div>
          <Notice tone="error">Courbe dans la durée illisible : {error}</Notice>
          <button type="button" onClick={() => setRetry((n) => n + 1)}>
            Réessayer
          </button>
        </div>
      ) : null}
    </>
  );
}
