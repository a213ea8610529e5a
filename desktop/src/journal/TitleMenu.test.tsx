import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/apiError";
import { TitleMenu } from "./TitleMenu";

afterEach(cleanup);

function setup(change: Partial<Parameters<typeof TitleMenu>[0]> = {}) {
  const props = {
    title: "Pertes",
    openName: "Pertes" as string | null,
    changed: false,
    full: false,
    onSave: vi.fn(async () => {}),
    onUpdate: vi.fn(async () => {}),
    onRename: vi.fn(async () => {}),
    onDelete: vi.fn(async () => {}),
    ...change,
  };
  render(<TitleMenu {...props} />);
  fireEvent.click(screen.getByRole("button", { name: "Pertes ▾" }));
  return props;
}

describe("title menu", () => {
  it("offers the open view's update only once it is modified", async () => {
    setup();
    expect(screen.getByRole("menuitem", { name: "Mettre à jour « Pertes »" })).toHaveProperty(
      "disabled",
      true,
    );
    cleanup();
    const props = setup({ changed: true });
    await act(async () => {
      fireEvent.click(screen.getByRole("menuitem", { name: "Mettre à jour « Pertes »" }));
    });
    expect(props.onUpdate).toHaveBeenCalledOnce();
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("renames with the trimmed new name and shows a failure in the menu", async () => {
    const props = setup({
      onRename: vi.fn(async () => {
        throw new ApiError("Ce nom est déjà pris.", 409);
      }),
    });
    fireEvent.click(screen.getByRole("menuitem", { name: "Renommer « Pertes »…" }));
    fireEvent.change(screen.getByLabelText("Nouveau nom"), { target: { value: "  Gains  " } });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Renommer" }));
    });
    expect(props.onRename).toHaveBeenCalledWith("Gains");
    expect(screen.getByRole("alert").textContent).toContain("Ce nom est déjà pris.");
    expect(screen.getByLabelText("Nouveau nom")).toBeTruthy();
  });

  it("deletes after its confirmation and closes on Escape", async () => {
    const props = setup();
    fireEvent.click(screen.getByRole("menuitem", { name: "Supprimer « Pertes »…" }));
    expect(
      screen.getByText("La vue « Pertes » est supprimée ; ses entrées ne changent pas."),
    ).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Supprimer la vue" }));
    });
    expect(props.onDelete).toHaveBeenCalledOnce();
    fireEvent.click(screen.getByRole("button", { name: "Pertes ▾" }));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("without an open view offers only saving, disabled when full", () => {
    setup({ openName: null, full: true });
    const items = screen.getAllByRole("menuitem");
    expect(items).toHaveLength(1);
    expect(items[0]).toHaveProperty("disabled", true);
  });
});
