import { isPhoneShell } from "../../kit/phoneShell";
import { moduleEntry } from "./moduleCatalogue";
import type { ModuleProps } from "./moduleProps";
import { PageBar } from "./PageBar";

/** A module not built yet says so plainly, with its label and what it will do. */
export function PlaceholderModule({ id }: ModuleProps) {
  const entry = moduleEntry(id);
  return (
    <div className="frame-placeholder">
      {/* The phone frame heads every page itself. */}
      {entry.layout === "own-head" && !isPhoneShell() ? <PageBar label={entry.label} /> : null}
      <section className="frame-placeholder__card">
        <p className="frame-placeholder__eyebrow">Pas encore dans cette version</p>
        <p>{entry.hint}</p>
        <p className="frame-placeholder__note">
          Ce module n'est pas encore construit : il arrive dans une prochaine version de Tavro.
        </p>
      </section>
    </div>
  );
}
