import type { ReactNode } from "react";
import { AmbientSky } from "./AmbientSky";
import type { SkyPosition } from "./skyPainter";
import "./emptyState.css";

type Props = {
  title: string;
  text: ReactNode;
  eyebrow?: string;
  action?: ReactNode;
  sky?: SkyPosition;
  headingLevel?: 2 | 3;
};

/** The sky behind a heading, a text and an action, for a place with nothing in it yet. */
export function EmptyState({
  title,
  text,
  eyebrow,
  action,
  sky = "center",
  headingLevel = 2,
}: Props) {
  const Heading = headingLevel === 3 ? "h3" : "h2";
  return (
    <section className={`kit-empty kit-empty--${sky}`}>
      <AmbientSky position={sky} horizon={0.78} sunset={0.55} resolution={0.5} />
      <div className="kit-empty__content">
        {eyebrow ? <p className="kit-empty__eyebrow">{eyebrow}</p> : null}
        <Heading className="kit-empty__title">{title}</Heading>
        <div className="kit-empty__text">{text}</div>
        {action ? <div className="kit-empty__action">{action}</div> : null}
      </div>
    </section>
  );
}
