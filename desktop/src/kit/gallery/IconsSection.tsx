import { Icon, iconNames } from "../icons";
import { GallerySection } from "./GallerySection";

export function IconsSection() {
  return (
    <GallerySection id="icons" title={`Icônes (${iconNames.length})`}>
      <ul className="gallery-icons">
        {iconNames.map((name) => (
          <li key={name}>
            <Icon name={name} size={24} />
            <span>{name}</span>
          </li>
        ))}
      </ul>
      <p className="gallery-note">
        Avec un titre, une icône est annoncée : <Icon name="alert" title="Attention" /> ; sans
        titre, elle est cachée aux lecteurs d'écran.
      </p>
    </GallerySection>
  );
}
