import { useMemo } from "react";
import { apiClient } from "../../foundation/service";
import { ArchiveCard } from "./ArchiveCard";
import { archiveCalls } from "./archiveCalls";
import { PastFillsCard } from "./PastFillsCard";
import "./archive.css";

/** "Données": the sources read to go back in time, shown in the preview without a remote service. */
export function DataSection({ active }: { active: boolean }) {
  const calls = useMemo(() => archiveCalls(apiClient), []);
  return (
    <section aria-labelledby="cx-data" className="arc-section">
      <h2 id="cx-data">Données</h2>
      <p>Les sources que Tavro lit pour remonter dans le passé ; aucune ne passe d'ordre.</p>
      <div className="arc-cards">
        <ArchiveCard calls={calls} active={active} />
        <PastFillsCard calls={calls} />
      </div>
    </section>
  );
}
