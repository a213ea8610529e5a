import { useId, useState } from "react";
import { InlineContent } from "./CourseDocument";
import { CourseFailure } from "./CourseStatus";
import type { ShownError } from "./courseContext";
import type { Lexicon } from "./courseRecords";
import { lexiconGroups, normalise, plural } from "./courseState";

interface Props {
  readonly lexicon: Lexicon | null;
  readonly error: ShownError | null;
  readonly retry: () => void;
  readonly back: () => void;
}

export function LexiconPage({ lexicon, error, retry, back }: Props) {
  const [query, setQuery] = useState("");
  const searchId = useId();
  const all = lexicon?.entries.length ?? 0;
  const groups = lexicon ? lexiconGroups(lexicon.entries, query) : [];
  const matches = groups.reduce((n, g) => n + g.entries.length, 0);
  const searching = normalise(query) !== "";
  return (
    <div className="cr-lexicon">
      <button type="button" className="cr-link" onClick={back}>
        ← Le cours
      </button>
      <header className="cr-head">
        <p className="cr-eyebrow">Lexique</p>
        <h1 className="cr-title" tabIndex={-1} data-lexicon-title>
          Les mots du trading
        </h1>
        <p className="cr-subtitle">
          Le vocabulaire qu'emploient Tavro et ses backtests, pour qui débute.
        </p>
      </header>
      {error ? (
        <CourseFailure title="Le lexique n'a pas pu s'ouvrir" error={error} onRetry={retry} />
      ) : !lexicon ? (
        <p className="cr-loading" role="status">
          Chargement du lexique…
        </p>
      ) : lexicon.error !== null ? (
        <p className="cr-error">{lexicon.error}</p>
      ) : (
        <>
          {lexicon.reviewedBy === null && (
            <aside className="cr-box" aria-label="À relire">
              <p className="cr-box-label">À relire</p>
              <p>
                Ce lexique n'est pas le texte du manuel, et l'auteur du manuel ne l'a pas encore
                relu.
              </p>
              {lexicon.source !== null && <p>Repris mot pour mot de : {lexicon.source}.</p>}
            </aside>
          )}
          <label htmlFor={searchId} className="cr-search-label">
            Chercher un mot : funding, drawdown…
          </label>
          <input
            id={searchId}
            className="cr-search"
            type="search"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          <p className="cr-meta" role="status">
            {searching
              ? `${plural(matches, "entrée", "entrées")} sur ${all.toLocaleString("fr-FR")}`
              : plural(all, "entrée", "entrées")}
          </p>
          {searching && matches === 0 && <p>Aucune entrée ne contient « {query.trim()} ».</p>}
          {groups.map((g) => (
            <section key={g.letter} className="cr-letter" aria-label={g.letter}>
              <h2>{g.letter}</h2>
              <dl>
                {g.entries.map((e) => (
                  <div key={e.terms.join("|")} className="cr-entry">
                    <dt>{e.terms.join(", ")}</dt>
                    <dd>
                      <InlineContent content={e.c} />
                    </dd>
                  </div>
                ))}
              </dl>
            </section>
          ))}
        </>
      )}
    </div>
  );
}
