import { render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { course, lessonJson, summary } from "./courseFixtures";
import { readLesson } from "./courseRecords";
import { LessonReader } from "./LessonReader";

const saveProgress = vi.fn(async () => undefined);
vi.mock("./courseCalls", () => ({
  saveProgress: (...args: unknown[]) => saveProgress(...(args as [])),
}));
vi.mock("./courseContext", () => ({ courseClient: {}, serviceIsLocal: false, serviceStart: "" }));

// The end marker seen as soon as it is observed.
class SeenAtOnce {
  constructor(private readonly callback: IntersectionObserverCallback) {}
  observe() {
    this.callback([{ isIntersecting: true } as IntersectionObserverEntry], this as never);
  }
  disconnect() {}
}

beforeEach(() => {
  saveProgress.mockClear();
  vi.stubGlobal("IntersectionObserver", SeenAtOnce);
});
afterEach(() => vi.unstubAllGlobals());

function show(completed: boolean) {
  const lesson = readLesson(lessonJson({ progress: { completed, position: 0, quiz: null } }));
  const reloadCourse = vi.fn();
  render(
    <LessonReader
      course={course([summary("01", 1, { completed }), summary("02", 2)])}
      openId="01"
      state={{ kind: "ready", lesson }}
      refresh={null}
      dismissRefresh={() => undefined}
      retry={() => undefined}
      openLesson={() => undefined}
      home={() => undefined}
      openLexicon={() => undefined}
      reloadCourse={reloadCourse}
      reloadAll={() => undefined}
      offsets={new Map()}
    />,
  );
  return reloadCourse;
}

const finishedSaves = () => saveProgress.mock.calls.filter((c: unknown[]) => c[3] === true);

describe("the end of a lesson", () => {
  it("marks an unfinished lesson read, once, then reloads the course", async () => {
    const reloadCourse = show(false);
    await vi.waitFor(() => expect(reloadCourse).toHaveBeenCalled());
    expect(finishedSaves()).toHaveLength(1);
    expect(screen.getByText("Leçon 1 sur 2")).toBeInTheDocument();
  });

  it("sends no finished save for a lesson already completed", async () => {
    show(true);
    await new Promise((done) => setTimeout(done, 10));
    expect(finishedSaves()).toHaveLength(0);
    // The first showing still notes the position.
    expect(saveProgress.mock.calls.some((c: unknown[]) => c[3] === false)).toBe(true);
  });
});
