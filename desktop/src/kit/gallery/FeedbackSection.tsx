import { BusyMark } from "../BusyMark";
import { EmptyState } from "../EmptyState";
import { Loader } from "../Loader";
import { Notice } from "../Notice";
import { Pill } from "../Pill";
import {
  SkeletonCard,
  SkeletonChart,
  SkeletonLine,
  SkeletonTable,
  SkeletonText,
  SkeletonTile,
} from "../Skeleton";
import { StatusDot } from "../StatusDot";
import { GallerySection, Specimen } from "./GallerySection";

export function FeedbackSection() {
  return (
    <GallerySection id="feedback" title="Chargement, états et avis">
      <div className="gallery-grid">
        <Specimen label="Chargeur en ligne">
          <Loader label="Chargement des stratégies…" />
        </Specimen>
        <Specimen label="Chargeur discret">
          <Loader label="Chargement…" quiet />
        </Specimen>
        <Specimen label="Marque d'activité dans un bouton">
          <button type="button" className="kit-button kit-button--primary" disabled>
            <BusyMark /> Enregistrement…
          </button>
        </Specimen>
        <Specimen label="Points d'état">
          <span className="gallery-row">
            <StatusDot state="on" label="En ligne" /> on
            <StatusDot state="warn" label="Attention" /> warn
            <StatusDot state="down" label="Hors ligne" /> down
            <StatusDot state="idle" /> autre
          </span>
        </Specimen>
        <Specimen label="Pastilles">
          <span className="gallery-row">
            <Pill text="Neutre" />
            <Pill tone="sun" text="Simulé" />
            <Pill tone="up" text="+2,4 %" />
            <Pill tone="down" text="−1,1 %" />
            <Pill tone="warn" text="En pause" />
            <Pill tone="info" text="Info" />
            <Pill truncate text="Un nom de stratégie beaucoup trop long pour tenir" />
          </span>
        </Specimen>
      </div>
      <Specimen label="Chargeur de page" wide>
        <Loader label="Ouverture de Tavro…" size="page" />
      </Specimen>
      <div className="gallery-stack">
        <Notice tone="error">Le moteur ne répond pas.</Notice>
        <Notice tone="warn">Les données de ce marché ont 5 minutes de retard.</Notice>
        <Notice tone="info">Les traders affichés sont simulés.</Notice>
      </div>
      <div className="gallery-grid is-two">
        <Specimen label="Squelette de texte">
          <SkeletonText />
        </Specimen>
        <Specimen label="Squelette de tableau">
          <SkeletonTable />
        </Specimen>
        <Specimen label="Squelette de graphique">
          <SkeletonChart />
        </Specimen>
        <Specimen label="Tuile, carte et ligne">
          <div className="gallery-stack">
            <SkeletonTile />
            <SkeletonCard sun={false} />
            <SkeletonLine width={60} />
          </div>
        </Specimen>
      </div>
      <div className="gallery-grid is-two">
        <EmptyState
          eyebrow="Stratégies"
          title="Aucune stratégie pour l'instant"
          text="Décris une idée de trading et Tavro la transforme en règles que tu peux tester."
          action={
            <button type="button" className="kit-button kit-button--primary">
              Créer une stratégie
            </button>
          }
        />
        <EmptyState
          sky="right"
          title="Journal vide"
          text="Importe tes trades pour voir tes chiffres."
        />
      </div>
    </GallerySection>
  );
}
