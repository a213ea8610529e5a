import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { prefersReducedMotion } from "../kit/reducedMotion";
import { AuthorSection } from "./AuthorSection";
import { Blocks } from "./CourseDocument";
import { COURSE_TITLE } from "./CourseHome";
import { ClaudeMark, CourseFailure, Notices, ProgressBar } from "./CourseStatus";
import { saveProgress } from "./courseCalls";
import { courseClient, type ShownError } from "./courseContext";
import type { Block } from "./courseDocument";
import { plainText } from "./courseDocument";
import type { Course, Lesson } from "./courseRecords";
import { chapterLabel, fullLabel, scrollRatio } from "./courseState";
import { DemoPanel } from "./DemoPanel";
import { useProgressSender } from "./lessonProgress";
import { QuizSection } from "./QuizSection";

export type LessonState =
  | { readonly kind: "idle" }
  | { readonly kind: "loading"; readonly id: string }
  | { readonly kind: "ready"; readonly lesson: Lesson }
  | { readonly kind: "error"; readonly id: string; readonly error: ShownError };

interface Props {
  readonly course: Course;
  readonly openId: string;
  readonly state: LessonState;
  readonly refresh: ShownError | null;
  readonly dismissRefresh: () => void;
  readonly retry: () => void;
  readonly openLesson: (id: string) => void;
  readonly home: () => void;
  readonly openLexicon: () => void;
  readonly reloadCourse: () => void;
  readonly reloadAll: () => void;
  /** Scroll offsets of the lessons read, kept by the page while the reader comes and goes. */
  readonly offsets: Map<string, number>;
}

interface OutlineEntry {
  readonly target: string;
  readonly label: string;
}

function headings(blocks: readonly Block[], out: OutlineEntry[]): OutlineEntry[] {
  for (const b of blocks) {
    if (b.t === "heading")
      out.push({ target: `cr-${b.anchor}`, label: `${b.number} ${plainText(b.c)}` });
    else if (b.t === "box") headings(b.c, out);
    else if (b.t === "list") for (const item of b.items) headings(item, out);
  }
  return out;
}

function outline(lesson: Lesson): OutlineEntry[] {
  const out: OutlineEntry[] = [];
  if (lesson.objectives.length > 0) out.push({ target: "cr-objectives", label: "Objectifs" });
  headings(lesson.blocks, out);
  if (lesson.keyPoints.length > 0) out.push({ target: "cr-keypoints", label: "Points clés" });
  if (lesson.quiz.length > 0) out.push({ target: "cr-quiz", label: "Quiz" });
  return out;
}

export function LessonReader(props: Props) {
  const { course, openId, state } = props;
  const pane = useRef<HTMLDivElement>(null);
  const endMarker = useRef<HTMLDivElement>(null);
  const [ratio, setRatio] = useState(0);
  const [current, setCurrent] = useState<string | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const offsets = props.offsets;
  const shownLesson = state.kind === "ready" && state.lesson.id === openId ? state.lesson : null;
  const sender = useProgressSender(shownLesson?.id ?? null);
  const finishedSent = useRef(new Set<string>());
  const entries = shownLesson ? outline(shownLesson) : [];
  const summary = course.lessons.find((l) => l.id === openId);

  // First showing: the saved position; coming back: the last offset.
  const shownId = shownLesson?.id ?? null;
  // biome-ignore lint/correctness/useExhaustiveDependencies: once per lesson shown; a reload of the same lesson keeps the reader where it is
  useLayoutEffect(() => {
    const element = pane.current;
    if (!element || shownId === null || !shownLesson) return;
    const kept = offsets.get(shownId);
    const room = element.scrollHeight - element.clientHeight;
    element.scrollTop = kept ?? shownLesson.progress.position * Math.max(0, room);
    const position = scrollRatio(element.scrollTop, element.scrollHeight, element.clientHeight);
    setRatio(position);
    sender?.shown(position);
  }, [shownId]);

  const onScroll = useCallback(() => {
    const element = pane.current;
    if (!element || shownId === null) return;
    offsets.set(shownId, element.scrollTop);
    const position = scrollRatio(element.scrollTop, element.scrollHeight, element.clientHeight);
    setRatio(position);
    sender?.noted(position);
    const limit = element.getBoundingClientRect().top + element.clientHeight * 0.25;
    let now: string | null = entries[0]?.target ?? null;
    if (element.scrollTop + element.clientHeight >= element.scrollHeight - 2) {
      now = entries[entries.length - 1]?.target ?? null;
    } else {
      for (const e of entries) {
        const target = document.getElementById(e.target);
        if (target && target.getBoundingClientRect().top <= limit) now = e.target;
      }
    }
    setCurrent(now);
  }, [entries, sender, shownId, offsets]);

  // The end of the text reached: the lesson is read.
  useEffect(() => {
    const marker = endMarker.current;
    const root = pane.current;
    if (!marker || !root || !shownLesson || typeof IntersectionObserver === "undefined") return;
    const id = shownLesson.id;
    if (shownLesson.progress.completed || summary?.completed) return;
    const observer = new IntersectionObserver(
      (seen) => {
        if (!seen.some((s) => s.isIntersecting) || finishedSent.current.has(id)) return;
        finishedSent.current.add(id);
        const position = scrollRatio(root.scrollTop, root.scrollHeight, root.clientHeight);
        saveProgress(courseClient, id, position, true).then(props.reloadCourse, () =>
          finishedSent.current.delete(id),
        );
      },
      { root },
    );
    observer.observe(marker);
    return () => observer.disconnect();
  }, [shownLesson, summary?.completed, props.reloadCourse]);

  const go = (target: string) => {
    const element = document.getElementById(target);
    if (!element) return;
    element.scrollIntoView({
      behavior: prefersReducedMotion() ? "auto" : "smooth",
      block: "start",
    });
    element.focus({ preventScroll: true });
  };

  const choose = (id: string) => {
    setMenuOpen(false);
    props.openLesson(id);
  };

  useEffect(() => {
    if (!menuOpen) return;
    const close = (e: KeyboardEvent) => e.key === "Escape" && setMenuOpen(false);
    window.addEventListener("keydown", close);
    return () => window.removeEventListener("keydown", close);
  }, [menuOpen]);

  const preview = course.account.authorPreview;
  const number = summary?.number;
  return (
    <div className="cr-reader">
      <aside className="cr-side">
        <button type="button" className="cr-link" onClick={props.home}>
          ← Accueil du cours
        </button>
        <button
          type="button"
          className="cr-button cr-menu-button"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((o) => !o)}
        >
          Programme · {summary ? `${summary.number} · ${summary.title}` : "Leçon"}
        </button>
        <div className={menuOpen ? "cr-panel cr-panel-open" : "cr-panel"}>
          <p className="cr-eyebrow">Le cours</p>
          <p className="cr-panel-title">{COURSE_TITLE}</p>
          {course.edition && (
            <p className="cr-meta">
              Édition {course.edition.version} · {course.edition.author}
            </p>
          )}
          <p className="cr-meta">
            Progression {course.progress.completed} / {course.progress.total}
          </p>
          <ProgressBar
            ratio={
              course.progress.total > 0 ? course.progress.completed / course.progress.total : 0
            }
            label="Progression"
          />
          <nav aria-label="Programme du cours">
            <p className="cr-small-title">Programme du cours</p>
            <ol className="cr-side-list">
              {course.lessons.map((l) => (
                <li key={l.id}>
                  <button
                    type="button"
                    className="cr-side-item"
                    aria-current={l.id === openId ? "page" : undefined}
                    onClick={() => choose(l.id)}
                  >
                    <span aria-hidden="true">{l.completed ? "✓" : l.id === openId ? "●" : ""}</span>{" "}
                    {l.number}. {l.title}
                    <span className="cr-meta">
                      {[l.part > 0 ? chapterLabel(l) : null, `${l.minutes} min`]
                        .filter(Boolean)
                        .join(" · ")}
                      {preview ? ` · ${l.status === "published" ? "Publiée" : "Brouillon"}` : ""}
                    </span>
                  </button>
                </li>
              ))}
            </ol>
          </nav>
          <button type="button" className="cr-link" onClick={props.openLexicon}>
            Lexique · Les mots du trading
          </button>
          <DemoPanel on={preview} onChanged={props.reloadAll} />
        </div>
      </aside>
      <div className="cr-pane" ref={pane} onScroll={onScroll}>
        <ProgressBar ratio={ratio} label="Lecture de la leçon" />
        {props.refresh && (
          <div className="cr-refresh" role="status">
            <p>
              Cette leçon n'a pas pu être actualisée : elle reste affichée telle qu'elle était.{" "}
              {props.refresh.message}
            </p>
            <button type="button" className="cr-button" onClick={props.retry}>
              Réessayer
            </button>{" "}
            <button type="button" className="cr-button" onClick={props.dismissRefresh}>
              Masquer
            </button>
          </div>
        )}
        {shownLesson ? (
          <article className="cr-lesson cr-document">
            <header>
              <p className="cr-eyebrow">{chapterLabel(shownLesson)}</p>
              <h1 className="cr-title" tabIndex={-1} data-lesson-title>
                {shownLesson.title}
              </h1>
              <p className="cr-meta">
                <span>{COURSE_TITLE}</span>
                <span>
                  Leçon {number ?? shownLesson.number} sur {course.lessons.length}
                </span>
                <span>{shownLesson.minutes} min</span>
              </p>
            </header>
            {preview && (
              <AuthorSection
                lesson={shownLesson}
                author={course.edition?.author ?? null}
                reload={props.reloadAll}
              />
            )}
            {shownLesson.objectives.length > 0 && (
              <section id="cr-objectives" tabIndex={-1} className="cr-objectives">
                <h2>
                  Objectifs <ClaudeMark by={shownLesson.proposedBy} />
                </h2>
                <ul>
                  {shownLesson.objectives.map((o) => (
                    <li key={o}>{o}</li>
                  ))}
                </ul>
              </section>
            )}
            <Blocks blocks={shownLesson.blocks} />
            <div ref={endMarker} className="cr-end" aria-hidden="true" />
            {shownLesson.keyPoints.length > 0 && (
              <section id="cr-keypoints" tabIndex={-1} className="cr-keypoints">
                <h2>
                  Points clés <ClaudeMark by={shownLesson.proposedBy} />
                </h2>
                <ul>
                  {shownLesson.keyPoints.map((k) => (
                    <li key={k}>{k}</li>
                  ))}
                </ul>
              </section>
            )}
            <QuizSection
              key={`${shownLesson.id}-${shownLesson.digest ?? ""}`}
              lesson={shownLesson}
              onGraded={props.reloadCourse}
            />
            <nav className="cr-neighbours" aria-label="Leçons voisines">
              {[
                ["Leçon précédente", shownLesson.previous],
                ["Leçon suivante", shownLesson.next],
              ].map(([label, id]) => {
                const neighbour = course.lessons.find((l) => l.id === id);
                return neighbour ? (
                  <button
                    key={label}
                    type="button"
                    className="cr-link"
                    onClick={() => choose(neighbour.id)}
                  >
                    <span className="cr-eyebrow">{label}</span> {fullLabel(neighbour)}
                  </button>
                ) : null;
              })}
            </nav>
            <Notices notices={course.notices} />
          </article>
        ) : state.kind === "error" && state.id === openId ? (
          <CourseFailure
            title={
              state.error.retryAt !== null
                ? "Trop de leçons ouvertes d'un coup"
                : "La leçon n'a pas pu s'ouvrir"
            }
            error={state.error}
            onRetry={props.retry}
          />
        ) : (
          <p className="cr-loading" role="status">
            Chargement de la leçon…
          </p>
        )}
        {course.error !== null && <p className="cr-error">{course.error}</p>}
      </div>
      {entries.length > 0 && (
        <nav className="cr-outline" aria-label="Dans cette leçon">
          <p className="cr-small-title">Dans cette leçon</p>
          <ol>
            {entries.map((e) => (
              <li key={e.target}>
                <button
                  type="button"
                  className="cr-link"
                  aria-current={current === e.target ? "location" : undefined}
                  onClick={() => go(e.target)}
                >
                  {e.label}
                </button>
              </li>
            ))}
          </ol>
        </nav>
      )}
    </div>
  );
}
