import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const session = vi.hoisted(() => ({
  sendCode: vi.fn(async (_email: string): Promise<string | null> => null),
  verifyCode: vi.fn(async (_email: string, _code: string): Promise<string | null> => null),
  signInWithPassword: vi.fn(async (_e: string, _p: string): Promise<string | null> => null),
  requestDeletion: vi.fn(),
  farewell: vi.fn(async (_at: Date) => undefined),
}));
vi.mock("../account", () => ({ accountSession: session }));
vi.mock("../../foundation/service", () => ({ apiClient: {} }));

import { DeletionDialog } from "./DeletionDialog";

const email = "camille@exemple.fr";

function open(hasPassword: boolean) {
  render(
    <DeletionDialog
      userId="u1"
      email={email}
      hasPassword={hasPassword}
      onClose={() => undefined}
    />,
  );
  fireEvent.click(screen.getByRole("button", { name: "Continuer" }));
}

describe("the deletion dialog", () => {
  beforeEach(() => vi.clearAllMocks());
  afterEach(cleanup);

  it("proves by code for an account without a password, and asks anew when the proof expired", async () => {
    session.requestDeletion.mockResolvedValueOnce({ result: "needs-proof" });
    open(false);
    fireEvent.click(screen.getByRole("button", { name: "Recevoir un code" }));
    await screen.findByText(`Un code à 6 chiffres est parti vers ${email}.`);
    expect(session.sendCode).toHaveBeenCalledWith(email);

    fireEvent.change(screen.getByLabelText("Code reçu"), { target: { value: "12345" } });
    fireEvent.click(screen.getByRole("button", { name: "Supprimer mon compte" }));
    await screen.findByText("Le code a 6 chiffres.");
    expect(session.verifyCode).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText("Code reçu"), { target: { value: "123456" } });
    fireEvent.click(screen.getByRole("button", { name: "Supprimer mon compte" }));
    await screen.findByText("La preuve a expiré : confirme de nouveau.");
    expect(session.verifyCode).toHaveBeenCalledWith(email, "123456");
    expect(screen.getByRole("button", { name: "Recevoir un code" })).toBeInTheDocument();
    expect(screen.queryByLabelText("Code reçu")).toBeNull();
    expect(session.farewell).not.toHaveBeenCalled();
  });

  it("proves by password, then says farewell with the answered day", async () => {
    const eraseAfter = new Date(Date.UTC(2027, 0, 20));
    session.requestDeletion.mockResolvedValueOnce({ result: "asked", eraseAfter });
    open(true);
    fireEvent.click(screen.getByRole("button", { name: "Supprimer mon compte" }));
    await screen.findByText("Écris ton mot de passe, ou confirme avec un code.");
    fireEvent.change(screen.getByLabelText("Mot de passe"), { target: { value: "secret" } });
    fireEvent.click(screen.getByRole("button", { name: "Supprimer mon compte" }));
    await waitFor(() => expect(session.farewell).toHaveBeenCalledWith(eraseAfter));
    expect(session.signInWithPassword).toHaveBeenCalledWith(email, "secret");
  });

  it("shows a refused proof and asks nothing further", async () => {
    session.signInWithPassword.mockResolvedValueOnce("Mot de passe incorrect.");
    open(true);
    fireEvent.change(screen.getByLabelText("Mot de passe"), { target: { value: "faux" } });
    fireEvent.click(screen.getByRole("button", { name: "Supprimer mon compte" }));
    await screen.findByText("Mot de passe incorrect.");
    expect(session.requestDeletion).not.toHaveBeenCalled();
  });
});
