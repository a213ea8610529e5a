import { useEffect, useId, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { Pill } from "../../kit/Pill";
import type { ArchiveCalls } from "./archiveCalls";
import type { PastFillsStatus } from "./archiveReaders";
import { count, pastKeyText } from "./archiveTexts";

const utcDay = new Intl.DateTimeFormat("fr-FR", {
  day: "numeric",
  month: "long",
  year: "numeric",
  timeZone: "UTC",
});

/** The quotas of past fills read trader by trader, read once when the module opens. */
export function PastFillsCard({ calls }: { calls: ArchiveCalls }) {
  const [status, setStatus] = useState<PastFillsStatus | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const ids = useId();

  useEffect(() => {
    const controller = new AbortController();
    calls.pastFills(controller.signal).then(setStatus, (error) => {
      if (!controller.signal.aborted) setFailure(errorText(error));
    });
    return () => controller.abort();
  }, [calls]);

  const configured = status?.key === "configured";
  const simulated = configured && status?.keySource === null;
  return (
    <article className="cx-card arc-card" aria-labelledby={`${ids}-title`}>
      <p className="cx-kicker">Trader par trader</p>
      <div className="arc-head">
        <h3 id={`${ids}-title`}>Exécutions passées, par Dwellir</h3>
        {status && (
          <Pill
            tone={configured ? "up" : "warn"}
            text={
              simulated ? "Source simulée : sans clé" : configured ? "Clé trouvée" : "Clé absente"
            }
          />
        )}
      </div>
      <p>
        Ce qu'Hyperliquid ne publie plus d'un trader se lit ici, seulement quand on le demande : un
        backtest fantôme, ou le bouton de sa fiche. Ce qui est lu est gardé et n'est jamais relu ;
        une lecture arrêtée en route, par le quota ou une erreur, garde ce qu'elle a lu, et la
        suivante reprend là où elle s'était arrêtée.
      </p>
      {!status ? (
        failure ? (
          <p className="cx-error" role="alert">
            {failure}
          </p>
        ) : (
          <p>Lecture de l'état…</p>
        )
      ) : (
        <>
          {simulated && (
            <p className="cx-hint">
              Ici, la source est simulée par le moteur, à partir de l'historique des traders simulés
              : rien ne part vers Dwellir, et aucune clé n'est demandée ni gardée.
            </p>
          )}
          {!configured && <p>{pastKeyText(status.key)}</p>}
          <ul className="arc-quotas">
            <li>
              Aujourd'hui : {count(status.used)} crédits sur {count(status.daily)} (jour UTC, une
              exécution lue vaut un crédit).
            </li>
            <li>
              Ce mois-ci : {count(status.monthUsed)} crédits sur {count(status.monthly)} (mois UTC).
            </li>
            <li>
              Plafond : {count(status.perTrader)} exécutions par trader ; au-delà, la lecture est
              refusée et le dit.
            </li>
            <li>Dwellir ne remonte pas avant le {utcDay.format(status.firstMs)}.</li>
          </ul>
        </>
      )}
    </article>
  );
}
