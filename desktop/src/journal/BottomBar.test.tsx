import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BottomBar } from "./BottomBar";
import type { JournalTemplate } from "./journalRecords";

afterEach(cleanup);

const template = (id: string, name: string) => ({ id, name }) as JournalTemplate;

describe("bottom bar", () => {
  it("opens a new entry on the chosen template when several are usable", () => {
    const onNew = vi.fn();
    render(
      <BottomBar
        usable={[template("t1", "Trade"), template("t2", "Idée")]}
        overlayOpen={false}
        onNew={onNew}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "+ Nouvelle entrée" }));
    expect(onNew).toHaveBeenLastCalledWith(null);
    fireEvent.click(
      screen.getByRole("button", { name: "Choisir le modèle de la nouvelle entrée" }),
    );
    fireEvent.click(screen.getByRole("menuitem", { name: "Idée" }));
    expect(onNew).toHaveBeenLastCalledWith("t2");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("offers no chooser for one template and nothing while an overlay is open or none is usable", () => {
    const { rerender } = render(
      <BottomBar usable={[template("t1", "Trade")]} overlayOpen={true} onNew={() => {}} />,
    );
    expect(
      screen.queryByRole("button", { name: "Choisir le modèle de la nouvelle entrée" }),
    ).toBeNull();
    expect(screen.getByRole("button", { name: "+ Nouvelle entrée" })).toHaveProperty(
      "disabled",
      true,
    );
    rerender(<BottomBar usable={[]} overlayOpen={false} onNew={() => {}} onQuick={() => {}} />);
    expect(screen.getByRole("button", { name: "Saisie rapide" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "+ Nouvelle entrée" })).toHaveProperty(
      "disabled",
      true,
    );
  });
});
