import { describe, expect, it } from "vitest";
import { course, summary } from "./courseFixtures";
import type { LexiconEntry } from "./courseRecords";
import { chapterLabel, lexiconGroups, nextLesson } from "./courseState";

describe("the next lesson", () => {
  it.each([
    ["start from the first", [summary("01", 1), summary("02", 2)], null, "01", "start"],
    [
      "resume the last unfinished",
      [summary("01", 1), summary("02", 2)],
      { lesson: "02", position: 0.4 },
      "02",
      "resume",
    ],
    [
      "continue after the last finished",
      [summary("01", 1, { completed: true }), summary("02", 2), summary("03", 3)],
      { lesson: "01", position: 1 },
      "02",
      "continue",
    ],
    [
      "continue from the start when only later lessons are left behind",
      [summary("01", 1), summary("02", 2, { completed: true })],
      { lesson: "02", position: 1 },
      "01",
      "continue",
    ],
    [
      "continue once a quiz was tried",
      [summary("01", 1, { quiz: { best: 1, total: 4, passed: false } })],
      null,
      "01",
      "continue",
    ],
    [
      "read again when all are done",
      [summary("01", 1, { completed: true }), summary("02", 2, { completed: true })],
      { lesson: "02", position: 1 },
      "01",
      "again",
    ],
  ] as const)("%s", (_, lessons, last, id, kind) => {
    const next = nextLesson(course([...lessons], last));
    expect(next?.lesson.id).toBe(id);
    expect(next?.kind).toBe(kind);
  });

  it("has none without lessons, and labels parts", () => {
    expect(nextLesson(course([]))).toBeNull();
    expect(chapterLabel({ chapter: 5, part: 2 })).toBe("Chapitre 5 · partie 2");
    expect(chapterLabel({ chapter: 5, part: 0 })).toBe("Chapitre 5");
  });
});

describe("the lexicon search", () => {
  const entry = (terms: string[], text: string): LexiconEntry => ({
    terms,
    c: [{ t: "text", text }],
  });
  const entries = [
    entry(["Écart", "spread"], "Différence entre deux prix."),
    entry(["Drawdown"], "Baisse depuis un sommet."),
    entry(["Espérance"], "Moyenne par trade ; à lire avec le drawdown."),
    entry(["bougie"], "Quatre prix d'une période."),
  ];

  it("sorts by first term ignoring case and accents, grouped by letter without diacritics", () => {
    expect(
      lexiconGroups(entries, "").map((g) => [g.letter, g.entries.map((e) => e.terms[0])]),
    ).toEqual([
      ["B", ["bougie"]],
      ["D", ["Drawdown"]],
      ["E", ["Écart", "Espérance"]],
    ]);
  });

  it("matches a definition, not only a term, and ignores accents in the query", () => {
    const found = lexiconGroups(entries, "  DRAWDOWN ").flatMap((g) =>
      g.entries.map((e) => e.terms[0]),
    );
    expect(found).toEqual(["Drawdown", "Espérance"]);
    const withAccent = lexiconGroups(entries, "écart").flatMap((g) => g.entries);
    const without = lexiconGroups(entries, "ecart").flatMap((g) => g.entries);
    expect(withAccent).toEqual(without);
    expect(without).toHaveLength(1);
  });
});
