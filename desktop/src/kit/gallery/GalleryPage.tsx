import { BrandSection } from "./BrandSection";
import { FeedbackSection } from "./FeedbackSection";
import { FormatsSection } from "./FormatsSection";
import { IconsSection } from "./IconsSection";
import { LayersSection } from "./LayersSection";
import { SkySection } from "./SkySection";
import { WorkSection } from "./WorkSection";
import "./gallery.css";

const sections = [
  ["brand", "Marque et palette"],
  ["icons", "Icônes"],
  ["layers", "Dialogues, feuilles et menus"],
  ["feedback", "Chargement, états et avis"],
  ["work", "Travaux en cours"],
  ["sky", "Ciel et fond"],
  ["formats", "Formats"],
] as const;

/** Every kit piece in every state, to look at and to screenshot. */
export function GalleryPage() {
  return (
    <div className="gallery">
      <header className="gallery__head">
        <p className="gallery__eyebrow">Kit d'interface</p>
        <h1>Galerie</h1>
        <nav aria-label="Sections">
          {sections.map(([id, title]) => (
            <a key={id} href={`#${id}`}>
              {title}
            </a>
          ))}
        </nav>
      </header>
      <main className="gallery__main">
        <BrandSection />
        <IconsSection />
        <LayersSection />
        <FeedbackSection />
        <WorkSection />
        <SkySection />
        <FormatsSection />
      </main>
    </div>
  );
}
