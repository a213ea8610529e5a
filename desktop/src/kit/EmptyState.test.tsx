import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { EmptyState } from "./EmptyState";

afterEach(cleanup);

describe("EmptyState", () => {
  it("shows its heading, text and action over a sky hidden from screen readers", () => {
    const { container } = render(
      <EmptyState
        eyebrow="Journal"
        title="Journal vide"
        text="Importe tes trades."
        action={<button type="button">Importer</button>}
        headingLevel={3}
      />,
    );
    expect(screen.getByRole("heading", { level: 3, name: "Journal vide" })).toBeInTheDocument();
    expect(screen.getByText("Importe tes trades.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Importer" })).toBeInTheDocument();
    expect(container.querySelector("canvas")).toHaveAttribute("aria-hidden", "true");
  });
});
