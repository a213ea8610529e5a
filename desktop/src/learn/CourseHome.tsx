import { Blocks } from "./CourseDocument";
import { ClaudeMark, Notices, ProgressBar } from "./CourseStatus";
import { serviceIsLocal } from "./courseContext";
import type { Course } from "./courseRecords";
import {
  chapterLabel,
  forewordBlocks,
  type LexiconGlance,
  NEXT_TEXTS,
  nextLesson,
  plural,
} from "./courseState";
import { DemoPanel } from "./DemoPanel";

export const COURSE_TITLE = "Ravodo du Roruv Oravov";

interface Props {
  readonly course: Course;
  readonly glance: LexiconGlance | null;
  readonly openLesson: (id: string) => void;
  readonly openLexicon: () => void;
  readonly reload: () => void;
}

export function CourseHome({ course, glance, openLesson, openLexicon, reload }: Props) {
  const { lessons, progress, edition } = course;
  const next = nextLesson(course);
  const minutes = lessons.reduce((sum, l) => sum + l.minutes, 0);
  const withQuiz = lessons.filter((l) => l.hasQuiz);
  const left = lessons.filter((l) => !l.completed).reduce((sum, l) => sum + l.minutes, 0);
  const preview = course.account.authorPreview;
  const foreword = forewordBlocks(course);
  const nextText = next ? NEXT_TEXTS[next.kind] : null;
  const lastPosition =
    next?.kind === "resume" && course.progress.last?.lesson === next.lesson.id
      ? course.progress.last.position
      : 0;
  return (
    <div className="cr-home">
      <header className="cr-head">
        <p className="cr-eyebrow">
          {edition && edition.version !== "" ? `Le cours · édition ${edition.version}` : "Le cours"}
        </p>
        <h1 className="cr-title" tabIndex={-1} data-course-title>
          {COURSE_TITLE}
        </h1>
        {edition && edition.subtitle !== "" && <p className="cr-subtitle">{edition.subtitle}</p>}
        {lessons.length > 0 && (
          <p className="cr-meta">
            {edition && <span>Par {edition.author}</span>}
            <span>{plural(lessons.length, "leçon", "leçons")}</span>
            <span>{minutes} min de lecture</span>
          </p>
        )}
      </header>
      {course.error !== null && <p className="cr-error">{course.error}</p>}
      {next && nextText ? (
        <div className="cr-cards">
          <section className="cr-card cr-next">
            <p className="cr-eyebrow">{nextText.eyebrow}</p>
            <p className="cr-meta">
              <span>{chapterLabel(next.lesson)}</span>
              <span>{next.lesson.minutes} min</span>
            </p>
            <h2>{next.lesson.title}</h2>
            {lastPosition > 0 && (
              <div className="cr-resume">
                <ProgressBar ratio={lastPosition} label="Où tu t'es arrêté dans la leçon" />
                <span>{Math.round(lastPosition * 100)} %</span>
              </div>
            )}
            {next.lesson.objectives && next.lesson.objectives.length > 0 && (
              <div>
                <p className="cr-small-title">
                  Dans cette leçon <ClaudeMark by={next.lesson.proposedBy} />
                </p>
                <ul>
                  {next.lesson.objectives.map((o) => (
                    <li key={o}>{o}</li>
                  ))}
                </ul>
              </div>
            )}
            <button
              type="button"
              className="cr-button cr-primary"
              onClick={() => openLesson(next.lesson.id)}
            >
              {nextText.button} <span aria-hidden="true">→</span>
            </button>
          </section>
          <section className="cr-card">
            <p className="cr-eyebrow">Ta progression</p>
            <p
              className="cr-count"
              title="Une leçon est terminée quand tu en as lu le texte jusqu'au bout, ou réussi le quiz : trois bonnes réponses sur quatre."
            >
              {progress.completed} / {progress.total}{" "}
              {progress.completed > 1 ? "leçons terminées" : "leçon terminée"}
            </p>
            <ProgressBar
              ratio={progress.total > 0 ? progress.completed / progress.total : 0}
              label="Progression dans le cours"
            />
            <dl className="cr-facts">
              {withQuiz.length > 0 && (
                <>
                  <dt>Quiz réussis</dt>
                  <dd>
                    {withQuiz.filter((l) => l.quiz?.passed).length} / {withQuiz.length}
                  </dd>
                </>
              )}
              <dt>Lecture restante</dt>
              <dd>{left > 0 ? `${left} min` : "aucune"}</dd>
            </dl>
          </section>
        </div>
      ) : (
        lessons.length === 0 &&
        course.error === null && (
          <div className="cr-empty">
            <p>Aucune leçon n'est encore publiée.</p>
            <p>
              Chaque leçon paraît ici une fois validée par l'auteur du manuel, son texte et ses
              compléments ensemble.
              {!preview &&
                serviceIsLocal &&
                " Pour les relire avant, active « Aperçu auteur » dans le panneau Démonstration."}
            </p>
          </div>
        )
      )}
      <section className="cr-section" aria-labelledby="cr-how">
        <h2 id="cr-how">Comment ça marche</h2>
        <ol className="cr-steps">
          <li>
            <strong>Lire</strong> Le texte du manuel, chapitre par chapitre, tel que son auteur l'a
            écrit et validé.
          </li>
          <li>
            <strong>Vérifier</strong> Un quiz après le texte, corrigé par le code, à refaire autant
            de fois que tu veux.
          </li>
        </ol>
        <p title="Le texte est celui du manuel, publié leçon par leçon une fois validé par son auteur.">
          Aucune IA dans cet onglet.
        </p>
      </section>
      <section className="cr-section" aria-labelledby="cr-programme">
        <h2 id="cr-programme">
          Le programme{" "}
          <span className="cr-meta">
            {progress.completed} / {progress.total} terminées
          </span>
        </h2>
        <ol className="cr-programme">
          {lessons.map((l) => {
            const isNext = next !== null && next.kind !== "again" && next.lesson.id === l.id;
            const state = l.completed ? "terminée" : isNext ? "à suivre" : "à lire";
            return (
              <li key={l.id} className="cr-row">
                <span className="cr-dot" role="img" aria-label={state}>
                  {l.completed ? "✓" : isNext ? "●" : ""}
                </span>
                <span className="cr-number">{String(l.number).padStart(2, "0")}</span>
                <div>
                  <button type="button" className="cr-link" onClick={() => openLesson(l.id)}>
                    {l.title}
                  </button>
                  <p className="cr-meta">
                    <span>{l.minutes} min</span>
                    {l.part > 0 && <span>{chapterLabel(l)}</span>}
                    {l.hasQuiz && (
                      <span>
                        {l.quiz === null
                          ? "quiz"
                          : `quiz ${l.quiz.best} / ${l.quiz.total}${l.quiz.passed ? " ✓ réussi" : ""}`}
                      </span>
                    )}
                    {preview && <span>{l.status === "published" ? "publiée" : "brouillon"}</span>}
                  </p>
                  {l.objectives && l.objectives.length > 0 && (
                    <details>
                      <summary>
                        Objectifs <ClaudeMark by={l.proposedBy} />
                      </summary>
                      <ul>
                        {l.objectives.map((o) => (
                          <li key={o}>{o}</li>
                        ))}
                      </ul>
                    </details>
                  )}
                </div>
              </li>
            );
          })}
        </ol>
      </section>
      <section className="cr-section" aria-labelledby="cr-lexique">
        <h2 id="cr-lexique">Lexique</h2>
        <div
          className="cr-row"
          title="Le vocabulaire qu'emploient Tavro et ses backtests, expliqué simplement."
        >
          <div>
            <p>Les mots du trading, pour qui débute</p>
            <p className="cr-meta">
              {glance
                ? [plural(glance.count, "entrée", "entrées"), ...glance.terms].join(" · ") +
                  (glance.reviewed ? "" : " · à relire")
                : "Bougie, R, drawdown, funding…"}
            </p>
          </div>
          <button type="button" className="cr-button" onClick={openLexicon}>
            Ouvrir le lexique
          </button>
        </div>
      </section>
      {foreword.length > 0 && (
        <section className="cr-section cr-document" aria-labelledby="cr-foreword">
          <h2 id="cr-foreword">Avant-propos</h2>
          <Blocks blocks={foreword} />
        </section>
      )}
      <DemoPanel on={preview} onChanged={reload} />
      <Notices notices={course.notices} />
    </div>
  );
}
