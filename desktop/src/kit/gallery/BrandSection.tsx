import { SunMark } from "../SunMark";
import { BrandButton, Wordmark } from "../Wordmark";
import { GallerySection, Specimen } from "./GallerySection";

const palette = [
  ["ink", "#120d0a"],
  ["ground", "#1e1611"],
  ["sun", "#ffd166"],
  ["orange", "#ff9f1c"],
  ["ember", "#e85d04"],
] as const;

export function BrandSection() {
  return (
    <GallerySection id="brand" title="Marque et palette">
      <div className="gallery-grid">
        {palette.map(([name, hex]) => (
          <Specimen key={name} label={`${name} ${hex}`}>
            <span className="gallery-swatch" style={{ background: hex }} />
          </Specimen>
        ))}
      </div>
      <div className="gallery-grid">
        <Specimen label="Soleil immobile">
          <SunMark size={64} />
        </Specimen>
        <Specimen label="Soleil en mouvement">
          <SunMark state="moving" size={64} />
        </Specimen>
        <Specimen label="Remplissage 0">
          <SunMark state="filling" share={0} size={64} />
        </Specimen>
        <Specimen label="Remplissage 0,35">
          <SunMark state="filling" share={0.35} size={64} />
        </Specimen>
        <Specimen label="Remplissage 1">
          <SunMark state="filling" share={1} size={64} />
        </Specimen>
        <Specimen label="Logotype">
          <span style={{ fontSize: "2rem" }}>
            <Wordmark />
          </span>
        </Specimen>
        <Specimen label="Bouton de marque (clin d'œil au survol)">
          <BrandButton aria-label="Accueil" />
        </Specimen>
      </div>
      <div className="gallery-type">
        <p>Outfit pour le corps du texte : ta stratégie reste sur ce poste.</p>
        <p className="long-text">
          Source Serif 4 pour les textes longs : le marché a ouvert en hausse, porté par les valeurs
          technologiques, puis s'est replié en fin de séance.
        </p>
        <p className="figure">IBM Plex Mono pour les chiffres : 1 234 567,89 $ · −12,5 % · 0:42</p>
      </div>
    </GallerySection>
  );
}
