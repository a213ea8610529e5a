import { AuthApiError, AuthRetryableFetchError } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { authErrorText, networkText, notCompletedText } from "./authErrorText";

describe("authErrorText", () => {
  it.each([
    [
      "otp_expired",
      "Ce code n'est pas le bon, ou il a expiré : vérifie-le, ou demande-en un nouveau.",
    ],
    ["validation_failed", "Cette adresse e-mail n'est pas valable."],
    [
      "oauth_provider_not_supported",
      "Cette façon de te connecter n'est pas disponible pour l'instant : choisis-en une autre.",
    ],
    ["hook_timeout_after_retry", "Ton invitation n'a pas pu être vérifiée à temps : réessaie."],
    ["bad_oauth_state", "La connexion n'a pas abouti : recommence, dans cette même fenêtre."],
    ["request_timeout", networkText],
    [
      "weak_password",
      "Le mot de passe demande 12 caractères au moins, avec une minuscule, une majuscule, un chiffre et un symbole.",
    ],
    ["session_not_found", "Ta session s'est fermée : reconnecte-toi."],
  ])("words %s", (code, text) => {
    expect(authErrorText(new AuthApiError("service text", 400, code))).toBe(text);
  });

  it("gives the network text for the retryable failure whatever its code", () => {
    expect(authErrorText(new AuthRetryableFetchError("Failed to fetch", 0))).toBe(networkText);
  });

  it("shows the service's own message for an unlisted code, or the fallback when blank", () => {
    expect(authErrorText(new AuthApiError("Invitation requise.", 403, "invite_only"))).toBe(
      "Invitation requise.",
    );
    expect(authErrorText(new AuthApiError("  ", 403, "invite_only"))).toBe(notCompletedText);
    expect(authErrorText({ code: "toString" })).toBe(notCompletedText);
  });
});
