import { useState } from "react";
import { DeleteConfirm } from "../DeleteConfirm";
import { FoldableSection } from "../FoldableSection";
import { ProgressPanel } from "../ProgressPanel";
import { SegmentedControl } from "../SegmentedControl";
import { ThinkingLine } from "../ThinkingLine";
import { TypingText } from "../TypingText";
import { GallerySection, Specimen } from "./GallerySection";

const started = Date.now() - 83_000;
const phases = ["Lecture des bougies", "Simulation", "Mesures", "Rapport"];
const SAMPLE =
  "Sur les trente derniers jours, la stratégie aurait pris 42 trades ; la moitié des gains vient de trois journées de forte volatilité.";

function TypingDemo() {
  const [round, setRound] = useState(0);
  return (
    <div className="gallery-stack">
      <TypingText key={round} text={SAMPLE} as="p" className="long-text" />
      <button type="button" className="kit-button" onClick={() => setRound(round + 1)}>
        Rejouer
      </button>
    </div>
  );
}

function DeleteDemo({ problem, busy, open }: { problem?: string; busy?: boolean; open?: boolean }) {
  return (
    <DeleteConfirm
      label="Supprimer cette routine"
      busy={busy}
      problem={problem}
      defaultOpen={open}
      onConfirm={() => {}}
    >
      <p>La routine et ses 12 rapports seront supprimés.</p>
    </DeleteConfirm>
  );
}

export function WorkSection() {
  const [range, setRange] = useState<"day" | "week" | "month">("week");
  const [stopping, setStopping] = useState(false);
  return (
    <GallerySection id="work" title="Travaux en cours">
      <div className="gallery-grid is-two">
        <ProgressPanel
          title="Backtest de la stratégie"
          phases={phases}
          phase="Simulation"
          step="BTC-USD"
          done={12_400}
          total={45_000}
          startedAt={started}
          remaining={4 * 60_000}
          note="Le calcul continue si tu changes de page."
        />
        <ProgressPanel
          title="Import du journal"
          waiting="En attente du moteur"
          startedAt={started}
        />
        <ProgressPanel title="Analyse du jour" phase="Rédaction" share={1} remaining={20_000} />
        <ProgressPanel title="Téléchargement" done={3} remaining={75 * 60_000} />
      </div>
      <div className="gallery-stack">
        <ThinkingLine startedAt={started} onStop={() => setStopping(true)} stopping={stopping} />
        <ThinkingLine phase="Lecture des actualités" startedAt={started} compact />
      </div>
      <div className="gallery-grid">
        <Specimen label="Effet de frappe">
          <TypingDemo />
        </Specimen>
        <Specimen label="Contrôle segmenté">
          <SegmentedControl
            label="Période"
            value={range}
            onChange={setRange}
            options={[
              { value: "day", label: "Jour" },
              { value: "week", label: "Semaine" },
              { value: "month", label: "Mois" },
            ]}
          />
        </Specimen>
        <Specimen label="Suppression en ligne">
          <DeleteDemo />
        </Specimen>
        <Specimen label="Suppression : problème">
          <DeleteDemo open problem="La routine tourne encore : arrête-la d'abord." />
        </Specimen>
        <Specimen label="Suppression en cours">
          <DeleteDemo open busy />
        </Specimen>
      </div>
      <FoldableSection
        title="Section repliable"
        meta="3 éléments"
        actions={
          <button type="button" className="kit-link-button">
            Tout voir
          </button>
        }
      >
        <p>Le contenu apparaît avec une courte animation à l'ouverture.</p>
      </FoldableSection>
      <FoldableSection title="Section fermée" defaultOpen={false} level={3} keepMounted>
        <p>Gardée montée quand elle est fermée.</p>
      </FoldableSection>
    </GallerySection>
  );
}
