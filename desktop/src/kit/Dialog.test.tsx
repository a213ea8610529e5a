import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Dialog } from "./Dialog";
import { KEEPS_ESCAPE } from "./modalLayer";
import { markPhoneShell } from "./phoneShell";

function Page({
  canClose,
  onClose = () => {},
}: {
  canClose?: () => boolean;
  onClose?: () => void;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Ouvrir
      </button>
      {open ? (
        <Dialog
          title="Renommer"
          canClose={canClose}
          onClose={() => {
            onClose();
            setOpen(false);
          }}
          footer={<button type="button">Enregistrer</button>}
        >
          <input aria-label="Nom" />
          <input aria-label="Chercher" type="search" />
          <input aria-label="Marché" {...KEEPS_ESCAPE} />
        </Dialog>
      ) : null}
    </>
  );
}

let root: HTMLElement;
beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  root = document.createElement("div");
  root.id = "root";
  document.body.append(root);
});
afterEach(() => {
  cleanup();
  root.remove();
  vi.useRealTimers();
});

async function openDialog(props: Parameters<typeof Page>[0] = {}) {
  const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
  render(<Page {...props} />, { container: root });
  await user.click(screen.getByRole("button", { name: "Ouvrir" }));
  return user;
}

const settle = () => act(() => vi.advanceTimersByTime(400));

describe("Dialog", () => {
  it("makes the page inert, takes the focus and cycles Tab inside", async () => {
    const user = await openDialog();
    const dialog = screen.getByRole("dialog", { name: "Renommer" });
    expect(root.inert).toBe(true);
    expect(dialog).toHaveFocus();
    await user.tab();
    expect(screen.getByRole("button", { name: "Fermer" })).toHaveFocus();
    await user.tab();
    await user.tab();
    await user.tab();
    await user.tab();
    expect(screen.getByRole("button", { name: "Enregistrer" })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole("button", { name: "Fermer" })).toHaveFocus();
    await user.tab({ shift: true });
    expect(screen.getByRole("button", { name: "Enregistrer" })).toHaveFocus();
  });

  it("closes on Escape after the leaving time, freeing the page and returning the focus", async () => {
    const onClose = vi.fn();
    const user = await openDialog({ onClose });
    await user.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    settle();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(root.inert).toBe(false);
    expect(screen.getByRole("button", { name: "Ouvrir" })).toHaveFocus();
  });

  it("leaves Escape to a filled search field and to a field that keeps it", async () => {
    const onClose = vi.fn();
    const user = await openDialog({ onClose });
    await user.type(screen.getByRole("searchbox", { name: "Chercher" }), "btc");
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("textbox", { name: "Marché" }));
    await user.keyboard("{Escape}");
    settle();
    expect(onClose).not.toHaveBeenCalled();
    await user.click(screen.getByRole("textbox", { name: "Nom" }));
    await user.keyboard("{Escape}");
    settle();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("refuses to close while the can-close test answers false, by veil, button or Escape", async () => {
    let allowed = false;
    const onClose = vi.fn();
    const user = await openDialog({ canClose: () => allowed, onClose });
    fireEvent.click(screen.getByTestId("dialog-veil"));
    await user.click(screen.getByRole("button", { name: "Fermer" }));
    await user.keyboard("{Escape}");
    settle();
    expect(onClose).not.toHaveBeenCalled();
    allowed = true;
    fireEvent.click(screen.getByTestId("dialog-veil"));
    settle();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("calls the close handler at the end of the leaving animation, once", async () => {
    const onClose = vi.fn();
    const user = await openDialog({ onClose });
    await user.click(screen.getByRole("button", { name: "Fermer" }));
    fireEvent.animationEnd(screen.getByRole("dialog"));
    expect(onClose).toHaveBeenCalledTimes(1);
    settle();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("gives a sheet at its large detent inside the phone frame", async () => {
    const unmark = markPhoneShell();
    try {
      await openDialog();
      expect(screen.getByRole("dialog", { name: "Renommer" })).toHaveClass("kit-sheet--large");
      expect(screen.getByRole("button", { name: "Réduire la feuille" })).toBeInTheDocument();
      expect(root.inert).toBe(true);
    } finally {
      unmark();
    }
  });
});
