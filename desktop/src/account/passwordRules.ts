export type PasswordRuleId = "length" | "lower" | "upper" | "digit" | "symbol";

export interface PasswordRule {
  readonly id: PasswordRuleId;
  readonly label: string;
  readonly met: (password: string) => boolean;
}

const symbols = "!@#$%^&*()_+-=[]{};'\\:\"|<>?,./`~";

export const passwordRules: readonly PasswordRule[] = [
  { id: "length", label: "12 caractères au moins", met: (p) => [...p].length >= 12 },
  { id: "lower", label: "une minuscule", met: (p) => /[a-z]/.test(p) },
  { id: "upper", label: "une majuscule", met: (p) => /[A-Z]/.test(p) },
  { id: "digit", label: "un chiffre", met: (p) => /[0-9]/.test(p) },
  {
    id: "symbol",
    label: "un symbole, comme ! ? # ou @",
    met: (p) => [...p].some((c) => symbols.includes(c)),
  },
];

export const passwordRulesText =
  "Le mot de passe demande 12 caractères au moins, avec une minuscule, une majuscule, un chiffre et un symbole.";

/** The objection to a password, or null when it may be saved. */
export function checkPassword(password: string): string | null {
  if (new TextEncoder().encode(password).length > 72)
    return "Le mot de passe est trop long : 72 octets au plus.";
  return passwordRules.every((rule) => rule.met(password)) ? null : passwordRulesText;
}
