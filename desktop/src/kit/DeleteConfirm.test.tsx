import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DeleteConfirm } from "./DeleteConfirm";

afterEach(cleanup);

describe("DeleteConfirm", () => {
  it("opens from its link, confirms, and cancels back to the link", async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn();
    render(
      <DeleteConfirm label="Supprimer cette routine" onConfirm={onConfirm}>
        <p>Ses rapports partent avec elle.</p>
      </DeleteConfirm>,
    );
    await user.click(screen.getByRole("button", { name: "Supprimer cette routine" }));
    expect(screen.getByText("Ses rapports partent avec elle.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Supprimer" }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("button", { name: "Annuler" }));
    expect(screen.getByRole("button", { name: "Supprimer cette routine" })).toBeInTheDocument();
  });

  it("disables both buttons while busy and shows the problem as an alert", () => {
    render(
      <DeleteConfirm
        label="Supprimer"
        defaultOpen
        busy
        problem="Suppression impossible."
        onConfirm={() => {}}
      />,
    );
    expect(screen.getByRole("button", { name: "Suppression…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Annuler" })).toBeDisabled();
    expect(screen.getByRole("alert")).toHaveTextContent("Suppression impossible.");
  });
});
