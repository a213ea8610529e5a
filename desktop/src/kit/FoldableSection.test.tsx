import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { FoldableSection } from "./FoldableSection";

afterEach(cleanup);

function Counter() {
  const [count, setCount] = useState(0);
  return (
    <button type="button" onClick={() => setCount(count + 1)}>
      {`Compté ${count}`}
    </button>
  );
}

describe("FoldableSection", () => {
  it.each([
    [false, "Compté 0"],
    [true, "Compté 1"],
  ])(
    "closing with keepMounted %s keeps the body's state: %s after reopening",
    async (keepMounted, after) => {
      const user = userEvent.setup();
      render(
        <FoldableSection title="Réglages" meta="2 éléments" level={3} keepMounted={keepMounted}>
          <Counter />
        </FoldableSection>,
      );
      const toggle = screen.getByRole("button", { name: "Réglages 2 éléments" });
      expect(screen.getByRole("heading", { level: 3 })).toContainElement(toggle);
      expect(toggle).toHaveAttribute("aria-expanded", "true");
      await user.click(screen.getByRole("button", { name: "Compté 0" }));
      await user.click(toggle);
      expect(toggle).toHaveAttribute("aria-expanded", "false");
      expect(screen.queryByRole("button", { name: "Compté 1" })).toBeNull();
      await user.click(toggle);
      expect(screen.getByRole("button", { name: after })).toBeInTheDocument();
    },
  );
});
