import { fixed } from "../../kit/formats/numberFormats";
import { toneClass } from "./RunRow";
import { moneyText, pctText, returnText } from "./reportTexts";
import type { Report } from "./runRecords";
import { rText, spanText } from "./runTexts";

type Row = {
  label: string;
  show: (report: Report) => string;
  tone?: (report: Report) => string | undefined;
};

const rows: readonly Row[] = [
  { label: "Période", show: (r) => spanText(r.startMs, r.endMs) },
  { label: "Trades", show: (r) => fixed(r.trades) },
  { label: "Taux de réussite", show: (r) => pctText(r.winRatePct, 1) },
  {
    label: "Espérance",
    show: (r) => rText(r.expectancyR),
    tone: (r) => toneClass(r.expectancyR, 2),
  },
  {
    label: "Résultat",
    show: (r) => returnText(r.returnPct),
    tone: (r) => toneClass(r.returnPct, 2),
  },
  { label: "Drawdown maximal", show: (r) => pctText(r.maxDrawdownPct) },
];

const riskRow: Row = { label: "Risque par trade", show: (r) => pctText(r.averageRiskPct) };
const feesRow: Row = { label: "Frais", show: (r) => moneyText(r.fees) };

/** The two parts of the period side by side; only the second judges the strategy. */
export function CompareTable({
  construction,
  verification,
}: {
  construction: Report;
  verification: Report;
}) {
  const withRisk = construction.averageRiskPct !== null || verification.averageRiskPct !== null;
  const shown = [...rows, ...(withRisk ? [riskRow] : []), feesRow];
  return (
    <section className="run-compare">
      <h3 title="La construction porte sur le début de la période, la vérification sur sa fin : seule la vérification juge la stratégie.">
        Construction et vérification
      </h3>
      <table>
        <thead>
          <tr>
            <td />
            <th scope="col">Construction</th>
            <th scope="col">Vérification</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((row) => (
            <tr key={row.label}>
              <th scope="row">{row.label}</th>
              {[construction, verification].map((report, index) => (
                <td key={index === 0 ? "c" : "v"} className={`figure ${row.tone?.(report) ?? ""}`}>
                  {row.show(report)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
