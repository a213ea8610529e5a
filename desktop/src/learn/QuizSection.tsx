import { useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import { ClaudeMark } from "./CourseStatus";
import { gradeQuiz } from "./courseCalls";
import { courseClient } from "./courseContext";
import type { Lesson, QuizResult } from "./courseRecords";

/** Saved answers whose index lies within the question's choices. */
export function savedAnswers(lesson: Lesson): Record<string, number> {
  const saved = lesson.progress.quiz?.answers ?? {};
  const out: Record<string, number> = {};
  for (const q of lesson.quiz) {
    const index = saved[q.id];
    if (index !== undefined && index < q.choices.length) out[q.id] = index;
  }
  return out;
}

export function QuizSection({
  lesson,
  onGraded,
}: {
  lesson: Lesson;
  onGraded: (passed: boolean) => void;
}) {
  const [answers, setAnswers] = useState<Record<string, number>>(() => savedAnswers(lesson));
  const [missing, setMissing] = useState<string[]>([]);
  const [result, setResult] = useState<QuizResult | null>(null);
  const [best, setBest] = useState<number | null>(lesson.progress.quiz?.best ?? null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const form = useRef<HTMLFormElement>(null);
  const summary = useRef<HTMLDivElement>(null);
  const n = lesson.quiz.length;
  if (n === 0) return null;

  const submit = async () => {
    const unanswered = lesson.quiz.filter((q) => answers[q.id] === undefined).map((q) => q.id);
    setMissing(unanswered);
    if (unanswered.length > 0) {
      form.current
        ?.querySelector<HTMLInputElement>(`input[data-question="${unanswered[0]}"]`)
        ?.focus();
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const graded = await gradeQuiz(courseClient, lesson.id, answers);
      setResult(graded);
      setBest((b) => Math.max(b ?? 0, graded.score));
      window.setTimeout(() => summary.current?.focus(), 0);
      onGraded(graded.passed);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const again = () => {
    setAnswers({});
    setResult(null);
    setMissing([]);
    window.setTimeout(() => form.current?.querySelector<HTMLInputElement>("input")?.focus(), 0);
  };

  return (
    <section
      className="cr-section cr-quiz"
      id="cr-quiz"
      tabIndex={-1}
      aria-labelledby="cr-quiz-title"
    >
      <h2 id="cr-quiz-title">
        Quiz <ClaudeMark by={lesson.proposedBy} />
      </h2>
      <p>
        {n === 1 ? "Une question, corrigée" : `${n} questions, corrigées`} par le code : aucune IA
        ne note tes réponses.{best !== null ? ` Meilleur score : ${best} / ${n}.` : ""}
      </p>
      <form
        ref={form}
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        {lesson.quiz.map((q, i) => {
          const r = result?.results.find((x) => x.id === q.id);
          return (
            <fieldset key={q.id} className="cr-question" disabled={result !== null || busy}>
              <legend>
                <span className="cr-eyebrow">
                  Question {i + 1} sur {n}
                </span>{" "}
                {q.question}
              </legend>
              {q.choices.map((choice, c) => (
                <label key={choice} className="cr-choice">
                  <input
                    type="radio"
                    name={`${lesson.id}-${q.id}`}
                    data-question={q.id}
                    checked={answers[q.id] === c}
                    onChange={() => {
                      setAnswers((a) => ({ ...a, [q.id]: c }));
                      setMissing((m) => m.filter((x) => x !== q.id));
                    }}
                  />{" "}
                  {choice}
                  {r && r.answer === c && <span className="cr-right"> ✓ bonne réponse</span>}
                  {r && !r.correct && answers[q.id] === c && (
                    <span className="cr-wrong"> ✗ ta réponse</span>
                  )}
                </label>
              ))}
              {missing.includes(q.id) && (
                <p className="cr-error">Choisis une réponse à cette question.</p>
              )}
              {r && (
                <div className="cr-explanation">
                  <p>
                    {r.correct
                      ? "✓ Bonne réponse."
                      : answers[q.id] === undefined
                        ? "✗ Pas de réponse."
                        : "✗ Mauvaise réponse."}
                  </p>
                  <p>{r.explanation}</p>
                </div>
              )}
            </fieldset>
          );
        })}
        {missing.length > 0 && (
          <p className="cr-hint" role="status">
            {missing.length === 1
              ? "Une question attend encore sa réponse."
              : `${missing.length} questions attendent encore leur réponse.`}
          </p>
        )}
        {error !== null && (
          <p className="cr-error" role="alert">
            {error}
          </p>
        )}
        {result ? (
          <div className="cr-summary" ref={summary} tabIndex={-1} role="status">
            <p>
              Score : {result.score} / {result.total}
            </p>
            <p>
              {result.passed
                ? "Quiz réussi : la leçon compte comme terminée."
                : "Pas encore réussi : relis les explications, puis réessaie."}
            </p>
            <button type="button" className="cr-button" onClick={again}>
              Réessayer
            </button>
          </div>
        ) : (
          <button type="submit" className="cr-button cr-primary" disabled={busy}>
            {busy ? "Correction…" : "Corriger"}
          </button>
        )}
      </form>
    </section>
  );
}
