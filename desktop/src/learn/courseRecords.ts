import {
  array,
  field,
  flag,
  isPlainObject,
  number,
  oneOf,
  text,
  unexpected,
} from "../foundation/readers";
import { type Block, count, type Inline, readBlocks, readInline } from "./courseDocument";

// The course's records, read strictly: one bad value rejects the whole answer.

const LESSON_ID = /^\d{2}(-\d)?$/;
const DIGEST = /^[0-9a-f]{64}$/;

export function isLessonId(value: string): boolean {
  return LESSON_ID.test(value);
}

export function isLessonDigest(value: string): boolean {
  return DIGEST.test(value);
}

export type LessonStatus = "published" | "draft";

export interface Edition {
  readonly version: string;
  readonly title: string;
  readonly subtitle: string;
  readonly author: string;
}

export interface QuizSummary {
  readonly best: number;
  readonly total: number;
  readonly passed: boolean;
}

export interface LessonSummary {
  readonly id: string;
  readonly number: number;
  readonly chapter: number;
  readonly part: number;
  readonly title: string;
  readonly minutes: number;
  readonly status: LessonStatus;
  readonly completed: boolean;
  readonly quiz: QuizSummary | null;
  readonly hasQuiz: boolean;
  readonly objectives: readonly string[] | null;
  readonly proposedBy: string | null;
}

export interface CourseProgress {
  readonly completed: number;
  readonly total: number;
  readonly last: { readonly lesson: string; readonly position: number } | null;
}

export interface Course {
  readonly edition: Edition | null;
  readonly foreword: readonly Block[];
  readonly account: { readonly authorPreview: boolean };
  readonly lessons: readonly LessonSummary[];
  readonly progress: CourseProgress;
  readonly notices: { readonly copyright: string; readonly risk: string };
  readonly error: string | null;
}

export interface QuizQuestion {
  readonly id: string;
  readonly question: string;
  readonly choices: readonly string[];
}

export interface Lesson {
  readonly id: string;
  readonly number: number;
  readonly chapter: number;
  readonly part: number;
  readonly title: string;
  readonly minutes: number;
  readonly status: LessonStatus;
  readonly objectives: readonly string[];
  readonly previous: string | null;
  readonly next: string | null;
  readonly proposedBy: string | null;
  readonly blocks: readonly Block[];
  readonly keyPoints: readonly string[];
  readonly quiz: readonly QuizQuestion[];
  readonly errors: readonly string[];
  readonly digest: string | null;
  readonly progress: {
    readonly completed: boolean;
    readonly position: number;
    readonly quiz: {
      readonly best: number;
      readonly total: number;
      readonly answers: Readonly<Record<string, number>>;
    } | null;
  };
}

export interface QuizResult {
  readonly score: number;
  readonly total: number;
  readonly passed: boolean;
  readonly results: readonly {
    readonly id: string;
    readonly correct: boolean;
    readonly answer: number;
    readonly explanation: string;
  }[];
}

export interface LexiconEntry {
  readonly terms: readonly string[];
  readonly c: readonly Inline[];
}

export interface Lexicon {
  readonly source: string | null;
  readonly reviewedBy: string | null;
  readonly entries: readonly LexiconEntry[];
  readonly error: string | null;
}

function nullable<T>(value: unknown, read: (v: unknown) => T): T | null {
  return value === null ? null : read(value);
}

function texts(value: unknown): string[] {
  return array(value).map(text);
}

function lessonId(value: unknown): string {
  const id = text(value);
  if (!isLessonId(id)) throw unexpected(`identifiant de leçon inattendu : ${id}`);
  return id;
}

function status(value: unknown): LessonStatus {
  return oneOf(value, ["published", "draft"], "statut de leçon inconnu");
}

function position(value: unknown): number {
  const p = number(value);
  if (p < 0 || p > 1) throw unexpected("position hors de la leçon");
  return p;
}

function readEdition(value: unknown): Edition {
  return {
    version: text(field(value, "version")),
    title: text(field(value, "title")),
    subtitle: text(field(value, "subtitle")),
    author: text(field(value, "author")),
  };
}

function readSummary(value: unknown): LessonSummary {
  return {
    id: lessonId(field(value, "id")),
    number: count(field(value, "number")),
    chapter: count(field(value, "chapter")),
    part: count(field(value, "part")),
    title: text(field(value, "title")),
    minutes: count(field(value, "minutes")),
    status: status(field(value, "status")),
    completed: flag(field(value, "completed")),
    quiz: nullable(field(value, "quiz"), (q) => ({
      best: count(field(q, "best")),
      total: count(field(q, "total")),
      passed: flag(field(q, "passed")),
    })),
    hasQuiz: flag(field(value, "hasQuiz")),
    objectives: nullable(field(value, "objectives"), texts),
    proposedBy: nullable(field(value, "proposedBy"), text),
  };
}

export function readCourse(value: unknown): Course {
  const progress = field(value, "progress");
  const notices = field(value, "notices");
  return {
    edition: nullable(field(value, "edition"), readEdition),
    foreword: readBlocks(field(value, "foreword")),
    account: { authorPreview: flag(field(field(value, "account"), "authorPreview")) },
    lessons: array(field(value, "lessons")).map(readSummary),
    progress: {
      completed: count(field(progress, "completed")),
      total: count(field(progress, "total")),
      last: nullable(field(progress, "last"), (l) => ({
        lesson: lessonId(field(l, "lesson")),
        position: position(field(l, "position")),
      })),
    },
    notices: { copyright: text(field(notices, "copyright")), risk: text(field(notices, "risk")) },
    error: nullable(field(value, "error"), text),
  };
}

function readQuestion(value: unknown): QuizQuestion {
  const choices = texts(field(value, "choices"));
  if (choices.length < 2) throw unexpected("question sans choix");
  return { id: text(field(value, "id")), question: text(field(value, "question")), choices };
}

function readAnswers(value: unknown): Record<string, number> {
  if (!isPlainObject(value)) throw unexpected("réponses du quiz attendues");
  const answers: Record<string, number> = {};
  for (const [id, index] of Object.entries(value)) answers[id] = count(index);
  return answers;
}

function digest(value: unknown): string {
  const d = text(value);
  if (!isLessonDigest(d)) throw unexpected("empreinte de leçon inattendue");
  return d;
}

export function readLesson(value: unknown): Lesson {
  const progress = field(value, "progress");
  return {
    id: lessonId(field(value, "id")),
    number: count(field(value, "number")),
    chapter: count(field(value, "chapter")),
    part: count(field(value, "part")),
    title: text(field(value, "title")),
    minutes: count(field(value, "minutes")),
    status: status(field(value, "status")),
    objectives: texts(field(value, "objectives")),
    previous: nullable(field(value, "previous"), lessonId),
    next: nullable(field(value, "next"), lessonId),
    proposedBy: nullable(field(value, "proposedBy"), text),
    blocks: readBlocks(field(value, "blocks")),
    keyPoints: texts(field(value, "keyPoints")),
    quiz: array(field(value, "quiz")).map(readQuestion),
    errors: texts(field(value, "errors")),
    digest: nullable(field(value, "digest"), digest),
    progress: {
      completed: flag(field(progress, "completed")),
      position: position(field(progress, "position")),
      quiz: nullable(field(progress, "quiz"), (q) => ({
        best: count(field(q, "best")),
        total: count(field(q, "total")),
        answers: readAnswers(field(q, "answers")),
      })),
    },
  };
}

export function readQuizResult(value: unknown): QuizResult {
  return {
    score: count(field(value, "score")),
    total: count(field(value, "total")),
    passed: flag(field(value, "passed")),
    results: array(field(value, "results")).map((r) => ({
      id: text(field(r, "id")),
      correct: flag(field(r, "correct")),
      answer: count(field(r, "answer")),
      explanation: text(field(r, "explanation")),
    })),
  };
}

export function readLexicon(value: unknown): Lexicon {
  return {
    source: nullable(field(value, "source"), text),
    reviewedBy: nullable(field(value, "reviewedBy"), text),
    entries: array(field(value, "entries")).map((e) => {
      const terms = texts(field(e, "terms"));
      if (terms.length === 0) throw unexpected("mot du lexique sans terme");
      return { terms, c: readInline(field(e, "c")) };
    }),
    error: nullable(field(value, "error"), text),
  };
}
