import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { FloatingMenu, MenuItem, placeMenu } from "./FloatingMenu";

function Menu() {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  return (
    <>
      <button ref={anchor} type="button" aria-expanded={open} onClick={() => setOpen(!open)}>
        Actions
      </button>
      <button type="button">Après</button>
      {open ? (
        <FloatingMenu anchor={anchor} label="Actions" onClose={() => setOpen(false)}>
          <MenuItem disabled>Archiver</MenuItem>
          <MenuItem>Dupliquer</MenuItem>
          <MenuItem>Renommer</MenuItem>
          <MenuItem tone="danger">Supprimer</MenuItem>
        </FloatingMenu>
      ) : null}
    </>
  );
}

afterEach(cleanup);

async function openMenu() {
  const user = userEvent.setup();
  render(<Menu />);
  await user.click(screen.getByRole("button", { name: "Actions" }));
  return user;
}

const item = (name: string) => screen.getByRole("menuitem", { name });

describe("FloatingMenu", () => {
  it("focuses the first enabled item and cycles with the arrows, Home and End", async () => {
    const user = await openMenu();
    expect(item("Dupliquer")).toHaveFocus();
    await user.keyboard("{ArrowDown}");
    expect(item("Renommer")).toHaveFocus();
    await user.keyboard("{ArrowDown}{ArrowDown}");
    expect(item("Dupliquer")).toHaveFocus();
    await user.keyboard("{ArrowUp}");
    expect(item("Supprimer")).toHaveFocus();
    await user.keyboard("{Home}");
    expect(item("Dupliquer")).toHaveFocus();
    await user.keyboard("{End}");
    expect(item("Supprimer")).toHaveFocus();
  });

  it("closes on Escape and gives the focus back to the anchor", async () => {
    const user = await openMenu();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByRole("button", { name: "Actions" })).toHaveFocus();
  });

  it("closes on Tab, on a press outside, on resize and when the window loses focus", async () => {
    const user = await openMenu();
    await user.tab();
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByRole("button", { name: "Après" })).toHaveFocus();

    for (const leave of [
      () => fireEvent.pointerDown(screen.getByRole("button", { name: "Après" })),
      () => fireEvent(window, new Event("resize")),
      () => fireEvent(window, new Event("blur")),
    ]) {
      await user.click(screen.getByRole("button", { name: "Actions" }));
      expect(screen.getByRole("menu")).toBeInTheDocument();
      leave();
      expect(screen.queryByRole("menu")).toBeNull();
    }
  });

  it.each([
    [
      { left: 10, top: 10 },
      { top: 48, left: 10 },
    ],
    [
      { left: 900, top: 10 },
      { top: 48, right: 0 },
    ],
    [
      { left: 10, top: 700 },
      { bottom: 108, left: 10 },
    ],
    [
      { left: 900, top: 700 },
      { bottom: 108, right: 0 },
    ],
  ])("places a menu for an anchor at %o", (at, expected) => {
    const anchor = new DOMRect(at.left, at.top, 100, 30);
    expect(placeMenu(anchor, { width: 1000, height: 800 })).toEqual({ ...expected, minWidth: 100 });
  });
});
