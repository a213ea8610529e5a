import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Sheet } from "./Sheet";

function Owner({
  canClose,
  onClose = () => {},
}: {
  canClose?: () => boolean;
  onClose?: () => void;
}) {
  const [open, setOpen] = useState(true);
  return open ? (
    <Sheet
      title="Trader"
      canClose={canClose}
      onClose={() => {
        onClose();
        setOpen(false);
      }}
    >
      <p>Contenu</p>
    </Sheet>
  ) : (
    <p>Fermée</p>
  );
}

const sheetEntry = () => (window.history.state as { tavroSheet?: number } | null)?.tavroSheet;

afterEach(async () => {
  cleanup();
  await new Promise((done) => setTimeout(done, 20));
});

describe("Sheet", () => {
  it("adds a history entry that the back gesture uses to close it", async () => {
    const onClose = vi.fn();
    render(<Owner onClose={onClose} />);
    expect(typeof sheetEntry()).toBe("number");
    act(() => window.history.back());
    await screen.findByText("Fermée", {}, { timeout: 1500 });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(sheetEntry()).toBeUndefined();
  });

  it("puts its entry back when the back gesture cannot close it", async () => {
    render(<Owner canClose={() => false} />);
    const id = sheetEntry();
    act(() => window.history.back());
    await waitFor(() => expect(sheetEntry()).toBe(id));
    expect(screen.getByRole("dialog", { name: "Trader" })).toBeInTheDocument();
  });

  it("toggles its detents from the grabber and removes its entry when closed", async () => {
    const user = userEvent.setup();
    render(<Owner />);
    await user.click(screen.getByRole("button", { name: "Réduire la feuille" }));
    await user.click(screen.getByRole("button", { name: "Agrandir la feuille" }));
    expect(screen.getByRole("button", { name: "Réduire la feuille" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Fermer" }));
    await screen.findByText("Fermée", {}, { timeout: 1500 });
    await waitFor(() => expect(sheetEntry()).toBeUndefined());
  });
});
