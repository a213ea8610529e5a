import { type Block, plainText } from "./courseDocument";
import type { Course, LessonSummary, Lexicon, LexiconEntry } from "./courseRecords";

export type NextKind = "start" | "resume" | "continue" | "again";

export interface NextLesson {
  readonly lesson: LessonSummary;
  readonly kind: NextKind;
}

export const NEXT_TEXTS: Record<NextKind, { eyebrow: string; button: string }> = {
  start: { eyebrow: "Pour commencer", button: "Commencer le cours" },
  resume: { eyebrow: "Reprendre", button: "Reprendre où tu t'es arrêté" },
  continue: { eyebrow: "À suivre", button: "Lire la leçon" },
  again: { eyebrow: "Cours terminé", button: "Relire depuis le début" },
};

/** Where the home proposes to go on. */
export function nextLesson(course: Course): NextLesson | null {
  const lessons = course.lessons;
  const first = lessons[0];
  if (!first) return null;
  const lastId = course.progress.last?.lesson ?? null;
  const lastIndex = lastId === null ? -1 : lessons.findIndex((l) => l.id === lastId);
  const last = lastIndex >= 0 ? lessons[lastIndex] : undefined;
  if (last && !last.completed) return { lesson: last, kind: "resume" };
  const after = lessons.slice(lastIndex >= 0 ? lastIndex + 1 : 0).find((l) => !l.completed);
  const found = after ?? lessons.find((l) => !l.completed);
  if (!found) return { lesson: first, kind: "again" };
  const begun = last !== undefined || lessons.some((l) => l.completed || l.quiz !== null);
  return { lesson: found, kind: begun ? "continue" : "start" };
}

export function chapterLabel(lesson: { chapter: number; part: number }): string {
  return lesson.part > 0
    ? `Chapitre ${lesson.chapter} · partie ${lesson.part}`
    : `Chapitre ${lesson.chapter}`;
}

export function fullLabel(lesson: { chapter: number; part: number; title: string }): string {
  return `${chapterLabel(lesson)} · ${lesson.title}`;
}

export function plural(n: number, one: string, many: string): string {
  return `${n.toLocaleString("fr-FR")} ${n > 1 ? many : one}`;
}

function squash(value: string): string {
  return value.replace(/\s+/gu, " ").trim().toLowerCase();
}

/** The foreword without the paragraphs that repeat the edition's title, and without stray rules. */
export function forewordBlocks(course: Course): Block[] {
  const repeated = new Set(
    [course.edition?.title, course.edition?.subtitle]
      .filter((t): t is string => typeof t === "string")
      .map(squash),
  );
  const out: Block[] = [];
  for (const block of course.foreword) {
    if (block.t === "paragraph" && repeated.has(squash(plainText(block.c)))) continue;
    if (block.t === "rule" && (out.length === 0 || out[out.length - 1]?.t === "rule")) continue;
    out.push(block);
  }
  return out;
}

export interface LexiconGlance {
  readonly count: number;
  readonly terms: readonly string[];
  readonly reviewed: boolean;
}

export function lexiconGlance(lexicon: Lexicon): LexiconGlance | null {
  if (lexicon.error !== null) return null;
  const terms = lexicon.entries
    .flatMap((e) => e.terms)
    .filter((t) => t.length <= 14)
    .slice(0, 7);
  return { count: lexicon.entries.length, terms, reviewed: lexicon.reviewedBy !== null };
}

/** Decomposed, without diacritics, white space collapsed, trimmed, lower-cased. */
export function normalise(value: string): string {
  return value.normalize("NFD").replace(/\p{M}/gu, "").replace(/\s+/gu, " ").trim().toLowerCase();
}

export function entryKey(entry: LexiconEntry): string {
  return normalise(`${entry.terms.join(" ")} ${plainText(entry.c)}`);
}

export interface LexiconGroup {
  readonly letter: string;
  readonly entries: readonly LexiconEntry[];
}

const collator = new Intl.Collator("fr", { sensitivity: "base" });

/** Entries sorted by their first term and grouped by its first letter; only matches of the query. */
export function lexiconGroups(entries: readonly LexiconEntry[], query: string): LexiconGroup[] {
  const wanted = normalise(query);
  const sorted = [...entries].sort((a, b) => collator.compare(a.terms[0] ?? "", b.terms[0] ?? ""));
  const groups: { letter: string; entries: LexiconEntry[] }[] = [];
  for (const entry of sorted) {
    if (wanted !== "" && !entryKey(entry).includes(wanted)) continue;
    const letter =
      normalise(entry.terms[0] ?? "")
        .charAt(0)
        .toUpperCase() || "#";
    const group = groups[groups.length - 1];
    if (group && group.letter === letter) group.entries.push(entry);
    else groups.push({ letter, entries: [entry] });
  }
  return groups;
}

/** How far the pane is scrolled, 0 to 1 (0 when nothing scrolls). */
export function scrollRatio(top: number, height: number, visible: number): number {
  const room = height - visible;
  if (room <= 0) return 0;
  return Math.min(1, Math.max(0, top / room));
}
