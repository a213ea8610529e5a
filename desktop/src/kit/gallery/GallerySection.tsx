import type { ReactNode } from "react";

/** One named block of the gallery, with an anchor for screenshots and links. */
export function GallerySection({
  id,
  title,
  children,
}: {
  id: string;
  title: string;
  children: ReactNode;
}) {
  return (
    <section id={id} className="gallery-section" aria-labelledby={`${id}-title`}>
      <h2 id={`${id}-title`} className="gallery-section__title">
        {title}
      </h2>
      {children}
    </section>
  );
}

export function Specimen({
  label,
  children,
  wide,
}: {
  label: string;
  children: ReactNode;
  wide?: boolean;
}) {
  return (
    <figure className={`gallery-specimen${wide ? " is-wide" : ""}`}>
      <div className="gallery-specimen__body">{children}</div>
      <figcaption>{label}</figcaption>
    </figure>
  );
}
