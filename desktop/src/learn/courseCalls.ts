import { isAbortError } from "../foundation/abort";
import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { apiPath } from "../foundation/apiPath";
import { field, flag, isPlainObject, oneOf, text, unexpected } from "../foundation/readers";
import {
  type Course,
  isLessonDigest,
  isLessonId,
  type Lesson,
  type Lexicon,
  type QuizResult,
  readCourse,
  readLesson,
  readLexicon,
  readQuizResult,
} from "./courseRecords";

/** The course service gave no answer, or its gateway said it is down. */
export class CourseUnreachable extends ApiError {
  constructor(status: number | null) {
    super("Le service du cours ne répond pas.", status);
  }
}

/** Too many requests: `retryAfter` seconds to wait. */
export class CourseRateLimited extends ApiError {
  readonly retryAfter: number;
  constructor(message: string, body: unknown) {
    super(message, 429, body);
    const after = isPlainObject(body) ? body.retryAfter : undefined;
    this.retryAfter =
      typeof after === "number" && Number.isFinite(after) && after > 0 ? Math.ceil(after) : 60;
  }
}

type Client = Pick<ApiClient, "getJson" | "sendJson">;

/** The request alone: its answer is decoded after, so a bad answer never reads as a down service. */
async function wrapped(call: () => Promise<unknown>): Promise<unknown> {
  try {
    return await call();
  } catch (error) {
    if (isAbortError(error) || !(error instanceof ApiError)) throw error;
    const s = error.status;
    if (s === null || s === 502 || s === 503 || s === 504) throw new CourseUnreachable(s);
    if (s === 429) throw new CourseRateLimited(error.message, error.body);
    throw error;
  }
}

function checkedId(id: string): string {
  if (!isLessonId(id)) throw new ApiError(`Identifiant de leçon invalide : ${id}.`, null);
  return id;
}

export function loadCourse(client: Client, signal?: AbortSignal): Promise<Course> {
  return wrapped(() => client.getJson("/api/course", signal)).then(readCourse);
}

export function loadLexicon(client: Client, signal?: AbortSignal): Promise<Lexicon> {
  return wrapped(() => client.getJson("/api/course/lexicon", signal)).then(readLexicon);
}

export async function loadLesson(
  client: Client,
  id: string,
  signal?: AbortSignal,
): Promise<Lesson> {
  const checked = checkedId(id);
  return wrapped(() => client.getJson(apiPath`/api/course/lessons/${checked}`, signal)).then(
    readLesson,
  );
}

export async function gradeQuiz(
  client: Client,
  id: string,
  answers: Readonly<Record<string, number>>,
): Promise<QuizResult> {
  const checked = checkedId(id);
  return wrapped(() =>
    client.sendJson("POST", apiPath`/api/course/lessons/${checked}/quiz`, { answers }),
  ).then(readQuizResult);
}

export async function saveProgress(
  client: Client,
  lesson: string,
  position: number,
  finished: boolean,
): Promise<void> {
  const checked = checkedId(lesson);
  const clamped = Math.min(1, Math.max(0, Number.isFinite(position) ? position : 0));
  return wrapped(() =>
    client.sendJson("POST", "/api/course/progress", {
      lesson: checked,
      position: clamped,
      finished,
    }),
  ).then((body) => {
    if (field(body, "ok") !== true) throw unexpected("progression non enregistrée");
  });
}

export function setAuthorPreview(
  client: Client,
  authorPreview: boolean,
): Promise<{ authorPreview: boolean }> {
  return wrapped(() => client.sendJson("PUT", "/api/course/account", { authorPreview })).then(
    (body) => ({ authorPreview: flag(field(body, "authorPreview")) }),
  );
}

export async function validateLesson(
  client: Client,
  id: string,
  by: string,
  sha256: string,
): Promise<{ id: string; status: "published" | "draft" }> {
  const checked = checkedId(id);
  if (!isLessonDigest(sha256)) throw new ApiError("Empreinte de leçon invalide.", null);
  return wrapped(() =>
    client.sendJson("POST", apiPath`/api/course/lessons/${checked}/validate`, { by, sha256 }),
  ).then((body) => ({
    id: text(field(body, "id")),
    status: oneOf(field(body, "status"), ["published", "draft"], "statut de leçon inconnu"),
  }));
}

export type CourseHealth =
  | { readonly state: "up" }
  | { readonly state: "down" }
  | { readonly state: "wrong"; readonly error: string };

/** The course service's health, for the settings page. */
export async function courseHealth(client: Client, signal?: AbortSignal): Promise<CourseHealth> {
  try {
    const body = await client.getJson("/api/course/health", signal);
    if (field(body, "status") === "ok") return { state: "up" };
    return { state: "wrong", error: "Réponse inattendue du moteur : état du service inconnu." };
  } catch (error) {
    if (isAbortError(error)) throw error;
    const s = error instanceof ApiError ? error.status : 0;
    if (s === null || s === 502 || s === 503 || s === 504) return { state: "down" };
    return { state: "wrong", error: error instanceof Error ? error.message : "Erreur inattendue." };
  }
}
