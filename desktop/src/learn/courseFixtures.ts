import type { Course, LessonSummary } from "./courseRecords";

export function summary(
  id: string,
  number: number,
  extra: Partial<LessonSummary> = {},
): LessonSummary {
  return {
    id,
    number,
    chapter: number,
    part: 0,
    title: `Leçon ${id}`,
    minutes: 5,
    status: "published",
    completed: false,
    quiz: null,
    hasQuiz: true,
    objectives: ["Comprendre."],
    proposedBy: null,
    ...extra,
  };
}

export function course(lessons: LessonSummary[], last: Course["progress"]["last"] = null): Course {
  return {
    edition: {
      version: "1.0",
      title: "Ravodo du Roruv Oravov",
      subtitle: "Les bases",
      author: "L'auteur",
    },
    foreword: [],
    account: { authorPreview: false },
    lessons,
    progress: { completed: lessons.filter((l) => l.completed).length, total: lessons.length, last },
    notices: { copyright: "©", risk: "Risque." },
    error: null,
  };
}

export function lessonJson(extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "01",
    number: 1,
    chapter: 1,
    part: 0,
    title: "Bougies",
    minutes: 8,
    status: "published",
    objectives: ["Lire une bougie."],
    previous: null,
    next: "02",
    proposedBy: null,
    blocks: [{ t: "paragraph", c: [{ t: "text", text: "Texte." }] }],
    keyPoints: ["Un point."],
    quiz: [{ id: "q1", question: "Laquelle ?", choices: ["a", "b", "c"] }],
    errors: [],
    digest: "a".repeat(64),
    progress: { completed: false, position: 0, quiz: null },
    ...extra,
  };
}
