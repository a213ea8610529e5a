import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  gradeQuiz,
  loadCourse,
  loadLesson,
  loadLexicon,
  saveProgress,
  setAuthorPreview,
  validateLesson,
} from "../../src/learn/courseCalls";
import { failure, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("course", "empty");
});

describe("the course against the engine", () => {
  it("decodes the course, every lesson it lists and the lexicon", async () => {
    const course = await loadCourse(client);
    expect(course.lessons.length).toBeGreaterThanOrEqual(10);
    expect(course.error).toBeNull();
    for (const summary of course.lessons) {
      const lesson = await loadLesson(client, summary.id);
      expect(lesson.status).toBe("published");
      expect(lesson.quiz).toHaveLength(4);
      expect(lesson.errors).toEqual([]);
    }
    const lexicon = await loadLexicon(client);
    expect(lexicon.entries.length).toBeGreaterThanOrEqual(45);
  });

  it("grades a quiz, keeps the reading position, and refuses the author's tools to a reader", async () => {
    const result = await gradeQuiz(client, "01", { q1: 2, q2: 1, q3: 2, q4: 2 });
    expect(result).toMatchObject({ score: 4, total: 4, passed: true });
    await saveProgress(client, "02", 0.4, false);
    const course = await loadCourse(client);
    expect(course.progress.last).toEqual({ lesson: "02", position: 0.4 });
    expect(course.lessons.find((l) => l.id === "01")?.completed).toBe(true);
    expect((await failure(setAuthorPreview(client, true))).status).toBe(403);
    const lesson = await loadLesson(client, "03");
    const refused = await failure(
      validateLesson(client, "03", course.edition?.author ?? "", lesson.digest ?? ""),
    );
    expect(refused.status).toBe(403);
  });
});
