import { accountDate } from "../account/accountDate";
import {
  callsText,
  costText,
  monthFigures,
  monthText,
  previousMonth,
  taskLabel,
  unreadableText,
} from "./spendFormats";
import type { Spend } from "./spendRecords";

type Props = { spend: Spend; source: string; asOf: string; reread: () => void };

/** The spend answer as the page shows it: three figures, the month's uses with bars, the models. */
export function SpendFigures({ spend, source, asOf, reread }: Props) {
  const current = monthFigures(spend, spend.month);
  const before = previousMonth(spend.month);
  const last = monthFigures(spend, before);
  const dearest = Math.max(0, ...spend.uses.map((u) => u.costUsd));
  const anyFailure = spend.uses.some((u) => u.failures > 0);
  return (
    <>
      <dl className="settings-spend__figures">
        <div>
          <dt>Ce mois-ci</dt>
          <dd className="settings-spend__cost">{costText(current.costUsd)}</dd>
          <dd>
            {monthText(spend.month)} · {callsText(current.calls)}
          </dd>
        </div>
        <div>
          <dt>Le mois dernier</dt>
          <dd className="settings-spend__cost">{costText(last.costUsd)}</dd>
          <dd>
            {monthText(before)} · {callsText(last.calls)}
          </dd>
        </div>
        <div>
          <dt>Depuis le début</dt>
          <dd className="settings-spend__cost">{costText(spend.total.costUsd)}</dd>
          <dd>
            {spend.sinceMs === null
              ? "aucun appel encore"
              : `depuis le ${accountDate(spend.sinceMs)}`}
          </dd>
        </div>
      </dl>
      {spend.uses.length > 0 ? (
        <table className="settings-spend__uses">
          <caption className="visually-hidden">Dépense de l'IA ce mois-ci, par usage</caption>
          <thead>
            <tr>
              <th scope="col">Ce mois-ci, par usage</th>
              <th scope="col">Appels</th>
              <th scope="col">Coût</th>
            </tr>
          </thead>
          <tbody>
            {spend.uses.map((use) => (
              <tr key={`${use.service}\u0000${use.task}`}>
                <th scope="row">
                  {taskLabel(use.task)}
                  <span
                    className="settings-spend__bar"
                    aria-hidden="true"
                    style={{ inlineSize: `${dearest > 0 ? (use.costUsd / dearest) * 100 : 0}%` }}
                  />
                </th>
                <td>
                  {callsText(use.calls)}
                  {use.failures > 0 ? ` + ${use.failures} en échec` : ""}
                </td>
                <td>{costText(use.costUsd)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {spend.models.length > 0 ? (
        <p className="settings-spend__models">
          Par modèle, ce mois-ci :{" "}
          {spend.models.map((m) => `${m.model} ${costText(m.costUsd)}`).join(" · ")}
        </p>
      ) : null}
      <p className="settings-spend__source">
        {source} · relevé à {asOf}
        {anyFailure ? " · un appel en échec peut être payé, sa part est comptée" : ""}
        {unreadableText(spend.unreadable)} ·{" "}
        <button type="button" className="settings-link" onClick={reread}>
          Relire
        </button>
      </p>
    </>
  );
}
