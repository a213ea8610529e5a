import { useState } from "react";
import { ApiError } from "../foundation/apiError";
import { errorText } from "../foundation/errorText";
import { validateLesson } from "./courseCalls";
import { courseClient } from "./courseContext";
import type { Lesson } from "./courseRecords";

interface Props {
  readonly lesson: Lesson;
  readonly author: string | null;
  readonly reload: () => void;
}

/** The author's review of a lesson: its faults, its status, and the validation. */
export function AuthorSection({ lesson, author, reload }: Props) {
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [validatedDigest, setValidatedDigest] = useState<string | null>(null);
  const published = lesson.status === "published";
  const changed = validatedDigest !== null && lesson.digest !== validatedDigest;

  const confirm = async () => {
    if (author === null || lesson.digest === null) return;
    const digest = lesson.digest;
    setBusy(true);
    setError(null);
    try {
      await validateLesson(courseClient, lesson.id, author, digest);
      setConfirming(false);
      reload();
    } catch (e) {
      setError(errorText(e));
      if (e instanceof ApiError && e.status === 409) {
        setValidatedDigest(digest);
        setConfirming(false);
        reload();
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="cr-author" aria-label="Aperçu auteur">
      <p className="cr-eyebrow">
        Aperçu auteur <span className="cr-status">{published ? "publiée" : "brouillon"}</span>
      </p>
      {lesson.proposedBy === "Claude" && (
        <p>
          Objectifs, points clés et quiz : des propositions de Claude, tirées du seul texte du
          manuel. Elles se publient avec la leçon, une fois validées par l'auteur, qui peut aussi
          les réécrire.
        </p>
      )}
      {lesson.errors.length > 0 && (
        <div className="cr-error">
          <p>Cette leçon ne peut pas être validée tant que ces points restent à corriger :</p>
          <ul>
            {lesson.errors.map((e) => (
              <li key={e}>{e}</li>
            ))}
          </ul>
        </div>
      )}
      {published ? (
        <p>Publiée : l'auteur a validé ce texte et ces compléments, tels qu'ils sont.</p>
      ) : (
        author !== null &&
        lesson.digest !== null &&
        (confirming ? (
          <fieldset className="cr-confirm" aria-label="Confirmer la validation">
            <p>
              Valider au nom de {author} le texte de cette leçon et ses compléments, tels qu'ils
              sont affichés ? La leçon sera publiée ; toute modification ultérieure la renverra en
              brouillon.
            </p>
            <button
              type="button"
              className="cr-button cr-primary"
              disabled={busy}
              onClick={confirm}
            >
              {busy ? "Validation…" : "Confirmer la validation"}
            </button>{" "}
            <button
              type="button"
              className="cr-button"
              disabled={busy}
              onClick={() => setConfirming(false)}
            >
              Annuler
            </button>
          </fieldset>
        ) : (
          <button
            type="button"
            className="cr-button"
            disabled={lesson.errors.length > 0}
            onClick={() => setConfirming(true)}
          >
            Valider cette leçon (auteur : {author})
          </button>
        ))
      )}
      {changed && (
        <p>
          La leçon affichée est maintenant celle que le service sert : relis-la avant de la valider.
        </p>
      )}
      {error !== null && (
        <p className="cr-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
