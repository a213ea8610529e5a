import { useCallback, useEffect, useRef, useState } from "react";
import { isAbortError } from "../foundation/abort";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { useRetryBackoff } from "../kit/backoff";
import { CourseHome } from "./CourseHome";
import { CourseFailure } from "./CourseStatus";
import { loadCourse, loadLesson, loadLexicon } from "./courseCalls";
import { courseClient, type ShownError, shownError } from "./courseContext";
import type { Course, Lexicon } from "./courseRecords";
import { type LexiconGlance, lexiconGlance } from "./courseState";
import { LessonReader, type LessonState } from "./LessonReader";
import { LexiconPage } from "./LexiconPage";
import "./learn.css";

/** The course: its home, the reader of one lesson, and the lexicon. */
export default function LearnModule({ active, open, report }: ModuleProps) {
  const [course, setCourse] = useState<Course | null>(null);
  const [courseError, setCourseError] = useState<ShownError | null>(null);
  const [courseTick, setCourseTick] = useState(0);
  const [openId, setOpenId] = useState<string | null>(null);
  const [lessonState, setLessonState] = useState<LessonState>({ kind: "idle" });
  const [lessonTick, setLessonTick] = useState(0);
  const [refresh, setRefresh] = useState<ShownError | null>(null);
  const [onLexicon, setOnLexicon] = useState(false);
  const [lexicon, setLexicon] = useState<Lexicon | null>(null);
  const [lexiconError, setLexiconError] = useState<ShownError | null>(null);
  const [lexiconTick, setLexiconTick] = useState(0);
  const [glance, setGlance] = useState<LexiconGlance | null>(null);
  const handled = useRef(0);
  const followed = useRef(0);
  const root = useRef<HTMLDivElement>(null);
  const homeScroll = useRef(0);
  const lessonOffsets = useRef(new Map<string, number>());

  const reloadCourse = useCallback(() => setCourseTick((t) => t + 1), []);
  const reloadLesson = useCallback(() => setLessonTick((t) => t + 1), []);
  const reloadAll = useCallback(() => {
    reloadCourse();
    reloadLesson();
  }, [reloadCourse, reloadLesson]);

  // The course, while the page is shown and again on every reload request.
  useEffect(() => {
    if (!active) return;
    void courseTick;
    const abort = new AbortController();
    loadCourse(courseClient, abort.signal).then(
      (loaded) => {
        setCourse(loaded);
        setCourseError(null);
        setOpenId((id) => (id !== null && !loaded.lessons.some((l) => l.id === id) ? null : id));
      },
      (error) => {
        if (!isAbortError(error)) setCourseError(shownError(error));
      },
    );
    return () => abort.abort();
  }, [active, courseTick]);
  useRetryBackoff(active && courseError?.down === true, reloadCourse);

  // The lexicon glance on the home; its failures stay silent.
  useEffect(() => {
    if (!active || openId !== null || onLexicon || glance !== null) return;
    const abort = new AbortController();
    loadLexicon(courseClient, abort.signal).then(
      (l) => setGlance(lexiconGlance(l)),
      () => undefined,
    );
    return () => abort.abort();
  }, [active, openId, onLexicon, glance]);

  // The lexicon page.
  useEffect(() => {
    if (!active || !onLexicon) return;
    void lexiconTick;
    const abort = new AbortController();
    loadLexicon(courseClient, abort.signal).then(
      (l) => {
        setLexicon(l);
        setLexiconError(null);
      },
      (error) => {
        if (!isAbortError(error)) setLexiconError(shownError(error));
      },
    );
    return () => abort.abort();
  }, [active, onLexicon, lexiconTick]);
  useRetryBackoff(active && onLexicon && lexiconError?.down === true, () =>
    setLexiconTick((t) => t + 1),
  );

  // The open lesson, on the next turn of the event loop; the one shown stays during a reload.
  useEffect(() => {
    if (openId === null) {
      setLessonState({ kind: "idle" });
      return;
    }
    void lessonTick;
    const abort = new AbortController();
    setLessonState((s) =>
      s.kind === "ready" && s.lesson.id === openId ? s : { kind: "loading", id: openId },
    );
    const timer = window.setTimeout(() => {
      loadLesson(courseClient, openId, abort.signal).then(
        (lesson) => {
          setLessonState({ kind: "ready", lesson });
          setRefresh(null);
        },
        (error) => {
          if (isAbortError(error)) return;
          const shown = shownError(error);
          setLessonState((s) => {
            if (s.kind === "ready" && s.lesson.id === openId) {
              setRefresh(shown);
              return s;
            }
            return { kind: "error", id: openId, error: shown };
          });
        },
      );
    }, 0);
    return () => {
      window.clearTimeout(timer);
      abort.abort();
    };
  }, [openId, lessonTick]);
  const lessonDown =
    lessonState.kind === "error" && lessonState.error.down && lessonState.error.retryAt === null;
  useRetryBackoff(active && lessonDown, reloadLesson);

  const focusTitle = useCallback((selector: string) => {
    window.setTimeout(() => root.current?.querySelector<HTMLElement>(selector)?.focus(), 0);
  }, []);

  const openLesson = useCallback(
    (id: string) => {
      if (openId === null) homeScroll.current = root.current?.parentElement?.scrollTop ?? 0;
      setOnLexicon(false);
      setRefresh(null);
      setOpenId(id);
      focusTitle("[data-lesson-title]");
    },
    [openId, focusTitle],
  );
  const home = useCallback(() => {
    setOnLexicon(false);
    setOpenId(null);
    focusTitle("[data-course-title]");
  }, [focusTitle]);

  // Open requests: a lesson id the course lists (or any, before it is loaded), else the home.
  useEffect(() => {
    if (!open || open.sequence === handled.current) return;
    handled.current = open.sequence;
    followed.current = open.sequence;
    setOnLexicon(false);
    const target = open.target;
    const known = course === null || course.lessons.some((l) => l.id === target);
    setOpenId(target !== "" && known ? target : null);
  }, [open, course]);

  useEffect(() => {
    if (course !== null) report(openId, followed.current > 0);
  }, [course, openId, report]);

  // Back on the home: where it was.
  useEffect(() => {
    if (openId !== null || onLexicon) return;
    const scroller = root.current?.parentElement;
    if (scroller) scroller.scrollTop = homeScroll.current;
  }, [openId, onLexicon]);

  let page: React.ReactNode;
  if (course === null) {
    page = courseError ? (
      <CourseFailure
        title="Le cours n'a pas pu s'ouvrir"
        error={courseError}
        onRetry={reloadCourse}
      />
    ) : (
      <p className="cr-loading" role="status">
        Chargement du cours…
      </p>
    );
  } else if (onLexicon) {
    page = (
      <LexiconPage
        lexicon={lexicon}
        error={lexiconError}
        retry={() => setLexiconTick((t) => t + 1)}
        back={() => {
          setOnLexicon(false);
          focusTitle(openId === null ? "[data-course-title]" : "[data-lesson-title]");
        }}
      />
    );
  } else if (openId === null) {
    page = (
      <CourseHome
        course={course}
        glance={glance}
        openLesson={openLesson}
        openLexicon={() => {
          setOnLexicon(true);
          focusTitle("[data-lexicon-title]");
        }}
        reload={reloadAll}
      />
    );
  } else {
    page = (
      <LessonReader
        course={course}
        openId={openId}
        state={lessonState}
        refresh={refresh}
        dismissRefresh={() => setRefresh(null)}
        retry={reloadLesson}
        openLesson={openLesson}
        home={home}
        openLexicon={() => {
          setOnLexicon(true);
          focusTitle("[data-lexicon-title]");
        }}
        reloadCourse={reloadCourse}
        reloadAll={reloadAll}
        offsets={lessonOffsets.current}
      />
    );
  }
  return (
    <div className="cr-module" ref={root}>
      {page}
    </div>
  );
}
