import { isAuthRetryableFetchError } from "@supabase/supabase-js";
import { passwordRulesText } from "./passwordRules";

export const networkText =
  "Le service des comptes ne répond pas : vérifie la connexion à Internet, puis réessaie.";
export const notCompletedText = "La connexion n'a pas abouti : recommence.";
export const sessionClosedText = "Ta session s'est fermée : reconnecte-toi.";

const sameWindow = "La connexion n'a pas abouti : recommence, dans cette même fenêtre.";
const invalidAddress = "Cette adresse e-mail n'est pas valable.";
const providerOff =
  "Cette façon de te connecter n'est pas disponible pour l'instant : choisis-en une autre.";
const hookTimeout = "Ton invitation n'a pas pu être vérifiée à temps : réessaie.";

const texts: Readonly<Record<string, string>> = {
  over_email_send_rate_limit:
    "Trop de codes demandés en peu de temps : réessaie dans quelques minutes.",
  over_request_rate_limit:
    "Trop de tentatives en peu de temps : attends un peu avant de réessayer.",
  otp_expired: "Ce code n'est pas le bon, ou il a expiré : vérifie-le, ou demande-en un nouveau.",
  otp_disabled:
    "La connexion par code n'est pas disponible pour l'instant : choisis une autre façon.",
  email_address_invalid: invalidAddress,
  validation_failed: invalidAddress,
  email_address_not_authorized:
    "Tavro ne peut pas encore envoyer de code à cette adresse : connecte-toi par Google ou Apple.",
  email_provider_disabled:
    "La connexion par e-mail n'est pas disponible pour l'instant : choisis une autre façon.",
  provider_disabled: providerOff,
  oauth_provider_not_supported: providerOff,
  signup_disabled: "Les inscriptions sont fermées pour l'instant.",
  user_banned: "Ce compte est suspendu.",
  hook_timeout: hookTimeout,
  hook_timeout_after_retry: hookTimeout,
  bad_code_verifier: sameWindow,
  flow_state_expired: "La connexion a pris trop de temps : recommence.",
  flow_state_not_found: sameWindow,
  bad_oauth_state: sameWindow,
  bad_oauth_callback: "Le fournisseur n'a pas rendu la connexion : recommence.",
  request_timeout: networkText,
  invalid_credentials:
    "L'adresse ou le mot de passe n'est pas le bon. Pas encore de mot de passe ? Reçois un code, ou choisis-en un par « Mot de passe oublié ? ».",
  email_not_confirmed:
    "Cette adresse n'est pas encore confirmée : reçois un code pour te connecter.",
  weak_password: passwordRulesText,
  same_password: "C'est déjà ton mot de passe : choisis-en un autre.",
  reauthentication_needed:
    "Pour changer de mot de passe, confirme d'abord que c'est bien toi, avec un code.",
  reauthentication_not_valid: "Ce code n'est pas le bon, ou il a expiré : demande-en un nouveau.",
  session_not_found: sessionClosedText,
};

/** The text of an auth error code alone (a return address carries only the code). */
export function authCodeText(code: string | null | undefined): string | null {
  return code && Object.hasOwn(texts, code) ? (texts[code] ?? null) : null;
}

/** The French text shown for a failure of the auth client. */
export function authErrorText(error: unknown): string {
  if (isAuthRetryableFetchError(error)) return networkText;
  const raw =
    typeof error === "object" && error !== null
      ? (error as { code?: unknown; message?: unknown })
      : {};
  const known = typeof raw.code === "string" ? authCodeText(raw.code) : null;
  if (known) return known;
  const message = typeof raw.message === "string" ? raw.message.trim() : "";
  return message === "" ? notCompletedText : message;
}
