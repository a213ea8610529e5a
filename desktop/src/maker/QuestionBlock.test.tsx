import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { QuestionBlock } from "./QuestionBlock";

const items = [
  {
    header: "Stop",
    question: "Où places-tu ton stop ?",
    options: [
      { label: "2 %", description: "" },
      { label: "Sous le plus bas", description: "" },
    ],
    multiSelect: false,
    points: [],
  },
];

describe("QuestionBlock", () => {
  afterEach(cleanup);

  it("gives the recap only the way back: no key range, no next link", () => {
    render(
      <QuestionBlock
        items={items}
        chips={null}
        blocked={false}
        sending={false}
        model="tavro-sim-1"
        onSend={vi.fn()}
        onShowPoint={vi.fn()}
      />,
    );
    screen.getByText("Touches 1 à 3 · ← →");
    fireEvent.click(screen.getByText("Récapitulatif", { selector: "button" }));
    screen.getByText("Récapitulatif · 1 question");
    expect(screen.queryByText(/Touches 1 à/)).toBeNull();
    expect(screen.queryByText(/^(Suivante|Récapitulatif)$/, { selector: "button" })).toBeNull();
    screen.getByText("Touche ←");
    fireEvent.click(screen.getByRole("button", { name: "Précédente" }));
    screen.getByText("Stop · 1 sur 1");
  });
});
