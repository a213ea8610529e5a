import type { ReactNode } from "react";
import { countedWord, fixed } from "../../kit/formats/numberFormats";
import type { StrategyType } from "../strategyEnums";
import { CompareTable } from "./CompareTable";
import { EquityChart } from "./EquityChart";
import { toneClass } from "./RunRow";
import {
  moneyText,
  noTradeSentence,
  pctText,
  plainR,
  returnText,
  riskNote,
  totalsText,
} from "./reportTexts";
import type { Report, RunResult } from "./runRecords";
import { rText, spanText, tradesWord } from "./runTexts";

type Props = { result: RunResult; type: StrategyType | null };

function Fact({
  label,
  value,
  note,
  help,
  tone,
}: {
  label: string;
  value: ReactNode;
  note?: string;
  help?: string;
  tone?: string | undefined;
}) {
  return (
    <div className="run-fact">
      <dt title={help} className={help ? "has-help" : undefined}>
        {label}
      </dt>
      <dd>
        <span className={`figure run-fact__value ${tone ?? ""}`}>{value}</span>
        {note ? <span className="run-fact__note">{note}</span> : null}
      </dd>
    </div>
  );
}

function Headline({ result }: { result: RunResult }) {
  const { construction, verification, overall } = result;
  if (construction && verification) {
    return (
      <section className="run-headline">
        <p
          className="run-headline__caption"
          title="La fin de la période, que les règles n'ont pas servi à construire : c'est elle qui juge la stratégie, hors échantillon."
        >
          Vérification · {spanText(verification.startMs, verification.endMs)} ·{" "}
          {tradesWord(verification.trades)}
        </p>
        <dl className="run-headline__facts">
          <Fact
            label="Résultat"
            value={returnText(verification.returnPct)}
            tone={toneClass(verification.returnPct, 2)}
            note={`construction ${returnText(construction.returnPct)}`}
          />
          <Fact
            label="Espérance par trade"
            value={rText(verification.expectancyR)}
            tone={toneClass(verification.expectancyR, 2)}
            note={`construction ${rText(construction.expectancyR)}`}
          />
          <Fact
            label="Drawdown maximal"
            value={pctText(verification.maxDrawdownPct)}
            note={`construction ${pctText(construction.maxDrawdownPct)}`}
          />
        </dl>
      </section>
    );
  }
  return (
    <section className="run-headline">
      <p className="run-headline__caption">Toute la période · {tradesWord(overall.trades)}</p>
      <dl className="run-headline__facts">
        <Fact
          label="Résultat"
          value={returnText(overall.returnPct)}
          tone={toneClass(overall.returnPct, 2)}
          note={totalsText(overall)}
        />
        <Fact
          label="Espérance par trade"
          value={rText(overall.expectancyR)}
          tone={toneClass(overall.expectancyR, 2)}
          note="résultat moyen, en multiples du risque"
        />
        <Fact
          label="Drawdown maximal"
          value={pctText(overall.maxDrawdownPct)}
          note="pire baisse depuis un sommet"
        />
      </dl>
    </section>
  );
}

function OverallFacts({ report }: { report: Report }) {
  return (
    <section className="run-overall">
      <h3>Toute la période · {tradesWord(report.trades)}</h3>
      <dl className="run-facts">
        <Fact
          label="Résultat"
          value={returnText(report.returnPct)}
          tone={toneClass(report.returnPct, 2)}
          note={totalsText(report)}
        />
        <Fact
          label="Trades"
          value={fixed(report.trades)}
          note={`${countedWord(report.wins, "gagnant")}, ${countedWord(report.losses, "perdant")}`}
        />
        <Fact
          label="Taux de réussite"
          value={pctText(report.winRatePct, 1)}
          help="La part des trades gagnants."
        />
        <Fact
          label="Espérance par trade"
          value={rText(report.expectancyR)}
          tone={toneClass(report.expectancyR, 2)}
          help="Le résultat moyen d'un trade, en multiples du risque pris entre l'entrée et le stop."
        />
        <Fact
          label="Gain moyen"
          value={plainR(report.averageWinR)}
          note={`${pctText(report.averageWinPct)} du capital, par trade gagnant`}
        />
        <Fact
          label="Perte moyenne"
          value={plainR(report.averageLossR)}
          note={`${pctText(report.averageLossPct)} du capital, par trade perdant`}
        />
        <Fact
          label="Drawdown maximal"
          value={pctText(report.maxDrawdownPct)}
          help="La pire baisse du capital fictif depuis un sommet."
        />
        {report.averageRiskPct !== null ? (
          <Fact
            label="Risque par trade"
            value={pctText(report.averageRiskPct)}
            note={riskNote(report)}
            help="Ce que le stop de chaque trade aurait coûté, avant frais, en % du capital avant ce trade : le risque demandé par la stratégie, moins quand le levier maximal a réduit la position."
          />
        ) : null}
        <Fact
          label="Frais"
          value={moneyText(report.fees)}
          note={`funding ${moneyText(report.funding, true)}, payé (+) ou reçu (−)`}
        />
      </dl>
    </section>
  );
}

/** The result at a glance: the judging figures, the capital's course, the whole period. */
export function SummaryTab({ result, type }: Props) {
  return (
    <div className="run-summary">
      <Headline result={result} />
      {result.tradeCount === 0 ? <p className="run-no-trade">{noTradeSentence(type)}</p> : null}
      <section className="run-chart">
        <h3 title="Le capital fictif tout au long de la période, frais et funding compris. La partie voilée, à droite, est la vérification.">
          Capital fictif
        </h3>
        <EquityChart
          equity={result.equity}
          capital={result.capital}
          verificationFromMs={result.verification ? result.verificationFromMs : null}
        />
      </section>
      <OverallFacts report={result.overall} />
      {result.construction && result.verification ? (
        <CompareTable construction={result.construction} verification={result.verification} />
      ) : null}
    </div>
  );
}
