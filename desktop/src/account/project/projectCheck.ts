import type { ProjectSettings } from "./projectSettings";

export type ProjectCheck =
  | { readonly state: "empty" }
  | { readonly state: "wrong"; readonly problem: string }
  | { readonly state: "ready"; readonly projectUrl: string; readonly publishableKey: string };

export const secretKeyProblem =
  "La clé écrite dans desktop/src/account/project est la clé secrète du projet : elle contourne toutes les règles d'accès. Retire-la, renouvelle-la dans Supabase, et mets la clé publishable à sa place.";

export const notConfiguredText =
  "Le projet Supabase n'est pas encore configuré : il manque son adresse et sa clé publishable dans desktop/src/account/project (supabase/README.md).";

const publishablePrefix = "sb_publishable_";
// Secret keys are the new `sb_secret_…` form or the legacy service-role token.
const secretKeyForm = /^sb_secret_/;
const publishableForm = /^sb_publishable_[A-Za-z0-9_-]+$/;

function isLegacyServiceRoleKey(key: string): boolean {
  const parts = key.split(".");
  if (parts.length !== 3 || !parts[1]) return false;
  try {
    const payload: unknown = JSON.parse(atob(parts[1].replace(/-/g, "+").replace(/_/g, "/")));
    return (
      typeof payload === "object" &&
      payload !== null &&
      "role" in payload &&
      payload.role === "service_role"
    );
  } catch {
    return false;
  }
}

/**
 * A `*` in the pattern stands for the 20-character project reference the hosted service hands out;
 * a pattern without one (the local stand-in) is the only origin accepted.
 */
function addressMatches(address: string, pattern: string): boolean {
  const star = pattern.indexOf("*");
  if (star < 0) return address === pattern.replace(/\/+$/, "");
  const head = pattern.slice(0, star);
  const tail = pattern.slice(star + 1);
  if (!head.startsWith("https://") || !address.startsWith(head) || !address.endsWith(tail))
    return false;
  const reference = address.slice(head.length, address.length - tail.length);
  return /^[a-z0-9]{20}$/.test(reference);
}

function addressProblem(pattern: string): string {
  if (pattern.includes("*")) {
    const example = pattern.replace("*", "abcdefghijklmnopqrst");
    return `L'adresse écrite dans desktop/src/account/project doit être celle que Supabase donne au projet : l'adresse https de sa référence de 20 lettres et chiffres sous le domaine de Supabase, comme ${example}.`;
  }
  return `L'adresse écrite dans desktop/src/account/project doit être celle du projet des comptes de ce poste : ${pattern}.`;
}

export function checkProject(settings: ProjectSettings): ProjectCheck {
  const projectUrl = settings.projectUrl.trim().replace(/\/+$/, "");
  const publishableKey = settings.publishableKey.trim();
  if (projectUrl === "" && publishableKey === "") return { state: "empty" };
  if (secretKeyForm.test(publishableKey) || isLegacyServiceRoleKey(publishableKey)) {
    return { state: "wrong", problem: secretKeyProblem };
  }
  if (!addressMatches(projectUrl, settings.projectOriginPattern.trim())) {
    return { state: "wrong", problem: addressProblem(settings.projectOriginPattern.trim()) };
  }
  if (!publishableForm.test(publishableKey)) {
    return {
      state: "wrong",
      problem: `La clé écrite dans desktop/src/account/project doit être la clé publishable du projet, celle qui commence par ${publishablePrefix}.`,
    };
  }
  return { state: "ready", projectUrl, publishableKey };
}
