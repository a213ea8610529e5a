import { useRef, useState } from "react";
import { AmbientHalos } from "../AmbientHalos";
import { AmbientSky } from "../AmbientSky";
import { Backdrop } from "../Backdrop";
import { GallerySection, Specimen } from "./GallerySection";

function BackdropDemo() {
  const scroller = useRef<HTMLDivElement>(null);
  return (
    <div className="gallery-backdrop">
      <Backdrop scroller={scroller} />
      <div ref={scroller} className="gallery-backdrop__content">
        {Array.from({ length: 12 }, (_, index) => index + 1).map((line) => (
          <p key={line}>
            Ligne de contenu {line} : fais défiler jusqu'en bas pour voir le sol se creuser.
          </p>
        ))}
      </div>
    </div>
  );
}

export function SkySection() {
  const [paused, setPaused] = useState(false);
  return (
    <GallerySection id="sky" title="Ciel et fond">
      <div className="gallery-grid is-two">
        <Specimen label="Ciel au centre, soleil haut">
          <div className="gallery-sky">
            <AmbientSky position="center" horizon={0.7} sunset={0.1} paused={paused} />
          </div>
        </Specimen>
        <Specimen label="Ciel à droite, coucher avancé">
          <div className="gallery-sky">
            <AmbientSky position="right" horizon={0.85} sunset={0.8} paused={paused} />
          </div>
        </Specimen>
        <Specimen label="Ciel à gauche, basse résolution">
          <div className="gallery-sky">
            <AmbientSky
              position="left"
              horizon={0.6}
              sunset={0.5}
              resolution={0.25}
              paused={paused}
            />
          </div>
        </Specimen>
        <Specimen label="Halos d'ambiance">
          <div className="gallery-sky">
            <AmbientHalos />
          </div>
        </Specimen>
      </div>
      <button
        type="button"
        className="kit-button"
        aria-pressed={paused}
        onClick={() => setPaused(!paused)}
      >
        {paused ? "Relancer les ciels" : "Mettre les ciels en pause"}
      </button>
      <Specimen label="Fond du cadre" wide>
        <BackdropDemo />
      </Specimen>
    </GallerySection>
  );
}
