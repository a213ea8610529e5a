import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { lessonJson } from "./courseFixtures";
import { readLesson } from "./courseRecords";
import { QuizSection } from "./QuizSection";

vi.mock("./courseContext", () => ({ courseClient: {} }));

const lesson = readLesson(
  lessonJson({
    quiz: [
      { id: "q1", question: "Première ?", choices: ["a", "b", "c"] },
      { id: "q2", question: "Deuxième ?", choices: ["d", "e"] },
      { id: "q3", question: "Troisième ?", choices: ["f", "g"] },
    ],
    progress: {
      completed: false,
      position: 0,
      quiz: { best: 1, total: 3, answers: { q1: 5, q2: 1 } },
    },
  }),
);

describe("the quiz", () => {
  it("keeps saved answers within the choices and asks for the missing ones before sending", () => {
    render(<QuizSection lesson={lesson} onGraded={() => undefined} />);
    expect(screen.getByText(/Meilleur score : 1 \/ 3\./u)).toBeInTheDocument();
    const checked = screen.getAllByRole("radio").filter((r) => (r as HTMLInputElement).checked);
    expect(checked.map((r) => r.closest("label")?.textContent?.trim())).toEqual(["e"]);
    fireEvent.click(screen.getByRole("button", { name: "Corriger" }));
    expect(screen.getAllByText("Choisis une réponse à cette question.")).toHaveLength(2);
    expect(screen.getByText("2 questions attendent encore leur réponse.")).toBeInTheDocument();
    expect(document.activeElement?.getAttribute("data-question")).toBe("q1");
  });
});
