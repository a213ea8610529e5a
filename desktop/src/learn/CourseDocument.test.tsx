import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Blocks } from "./CourseDocument";

describe("formulas", () => {
  it("renders a display formula and an inline one, with MathML", () => {
    const { container } = render(
      <Blocks
        blocks={[
          { t: "math", tex: "E = p \\cdot G - (1-p) \\cdot P" },
          {
            t: "paragraph",
            c: [
              { t: "text", text: "avec " },
              { t: "math", tex: "\\frac{1}{L}" },
            ],
          },
        ]}
      />,
    );
    expect(container.querySelector(".cr-formula .katex-display")).not.toBeNull();
    expect(container.querySelector("p .katex math")).not.toBeNull();
    expect(container.querySelector("p .katex-display")).toBeNull();
    expect(container.querySelectorAll("annotation")[1]?.textContent).toBe("\\frac{1}{L}");
  });

  it("shows the source of a formula it cannot read, and no link from a formula", () => {
    const { container } = render(
      <Blocks
        blocks={[
          { t: "math", tex: "\\frac{1}{" },
          { t: "paragraph", c: [{ t: "math", tex: "\\href{javascript:alert(1)}{x}" }] },
        ]}
      />,
    );
    expect(screen.getByText("\\frac{1}{")).toBeInTheDocument();
    expect(screen.getAllByText("Formule illisible").length).toBeGreaterThanOrEqual(1);
    expect(container.querySelector("a")).toBeNull();
  });

  it("draws the boxes and a table's alignments", () => {
    render(
      <Blocks
        blocks={[
          {
            t: "box",
            kind: "avertissement",
            c: [{ t: "paragraph", c: [{ t: "text", text: "Prudence." }] }],
          },
          {
            t: "table",
            align: ["left", "right"],
            head: [],
            rows: [[[{ t: "text", text: "a" }], [{ t: "text", text: "42" }]]],
          },
        ]}
      />,
    );
    expect(screen.getByText("Attention")).toBeInTheDocument();
    expect(screen.getByText("42").closest("td")?.style.textAlign).toBe("right");
    expect(screen.queryByRole("columnheader")).toBeNull();
  });
});
