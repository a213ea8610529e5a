import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const session = vi.hoisted(() => ({
  clearNotice: vi.fn(),
  sendCode: vi.fn(async () => null as string | null),
  verifyCode: vi.fn(async () => null as string | null),
  verifyCodeForNewPassword: vi.fn(async () => null as string | null),
  signInWithPassword: vi.fn(async () => null as string | null),
  setNewPassword: vi.fn(async () => null as string | null),
  cancelNewPassword: vi.fn(async () => undefined),
  browserSignIn: vi.fn(async () => null as string | null),
  providerCheck: vi.fn(async () => null as string | null),
}));
vi.mock("../account", () => ({ accountSession: session }));

const { SignInForm } = await import("./SignInForm");

async function settle() {
  await act(() => vi.advanceTimersByTimeAsync(0));
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });

describe("SignInForm", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.clearAllMocks();
    cleanup();
  });

  it("asks for a complete address, then for a password", async () => {
    render(<SignInForm notice="Ta session s'est fermée : reconnecte-toi." inShell />);
    expect(screen.getByRole("alert").textContent).toBe("Ta session s'est fermée : reconnecte-toi.");
    fireEvent.change(screen.getByLabelText("Adresse e-mail"), { target: { value: "ana@exemple" } });
    fireEvent.click(button("Se connecter"));
    expect(screen.getByRole("alert").textContent).toBe(
      "Écris une adresse e-mail complète, comme camille@exemple.fr.",
    );
    expect(session.clearNotice).toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText("Adresse e-mail"), {
      target: { value: " ana@exemple.fr " },
    });
    fireEvent.click(button("Se connecter"));
    expect(screen.getByRole("alert").textContent).toBe(
      "Écris ton mot de passe, ou reçois un code à la place.",
    );
    expect(session.signInWithPassword).not.toHaveBeenCalled();
  });

  it("keeps the resend link shut for 60 seconds and checks the code's length", async () => {
    render(<SignInForm notice={null} inShell />);
    fireEvent.click(button("Recevoir un code à la place"));
    fireEvent.change(screen.getByLabelText("Adresse e-mail"), {
      target: { value: " ana@exemple.fr" },
    });
    fireEvent.click(button("Recevoir un code"));
    await settle();
    expect(session.sendCode).toHaveBeenCalledWith("ana@exemple.fr");
    expect(document.activeElement).toBe(screen.getByLabelText("Code reçu"));
    expect((button("Renvoyer un code (dans 60 s)") as HTMLButtonElement).disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(59000));
    expect((button("Renvoyer un code (dans 1 s)") as HTMLButtonElement).disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect((button("Renvoyer un code") as HTMLButtonElement).disabled).toBe(false);

    fireEvent.change(screen.getByLabelText("Code reçu"), { target: { value: "12a3 45" } });
    expect((screen.getByLabelText("Code reçu") as HTMLInputElement).value).toBe("12345");
    fireEvent.click(button("Se connecter"));
    expect(screen.getByRole("alert").textContent).toBe("Le code a 6 chiffres.");
    expect(session.verifyCode).not.toHaveBeenCalled();
  });

  it("leads a verified reset code to the new password, and saves only a password that passes", async () => {
    render(<SignInForm notice={null} inShell />);
    fireEvent.click(button("Mot de passe oublié ?"));
    fireEvent.change(screen.getByLabelText("Adresse e-mail"), {
      target: { value: "ana@exemple.fr" },
    });
    fireEvent.click(button("Recevoir un code"));
    await settle();
    fireEvent.change(screen.getByLabelText("Code reçu"), { target: { value: "123456" } });
    fireEvent.click(button("Continuer"));
    await settle();
    expect(session.verifyCodeForNewPassword).toHaveBeenCalledWith("ana@exemple.fr", "123456");
    expect(screen.getByRole("heading", { name: "Nouveau mot de passe" })).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Nouveau mot de passe"), {
      target: { value: "Soleil-2026" },
    });
    expect(screen.getByRole("list", { name: "Le mot de passe demande" }).textContent).toContain(
      "un symbole, comme ! ? # ou @ : fait",
    );
    fireEvent.change(screen.getByLabelText("Nouveau mot de passe"), {
      target: { value: "soleil-2026!" },
    });
    fireEvent.click(button("Enregistrer et me connecter"));
    expect(screen.getByRole("alert").textContent).toMatch(/^Le mot de passe demande 12 caractères/);
    expect(session.setNewPassword).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText("Nouveau mot de passe"), {
      target: { value: "Soleil-2026!x" },
    });
    fireEvent.click(button("Enregistrer et me connecter"));
    await settle();
    expect(session.setNewPassword).toHaveBeenCalledWith("Soleil-2026!x");
  });

  it("waits for the browser inside the shell after a provider page opened", async () => {
    render(<SignInForm notice={null} inShell />);
    fireEvent.click(button("Continuer avec Apple"));
    await settle();
    expect(session.browserSignIn).toHaveBeenCalledWith("apple", undefined);
    expect(
      screen.getByRole("heading", { name: "Continue dans ton navigateur" }),
    ).toBeInTheDocument();
    fireEvent.click(button("Annuler"));
    expect(screen.getByRole("heading", { name: "Se connecter" })).toBeInTheDocument();
  });
});
