import type { MainModuleId, ModuleId } from "../moduleIds";
import { platform } from "../platform";

export type ModuleLayout = "own-head" | "fill" | "page-bar";

export interface ModuleEntry {
  readonly id: ModuleId;
  readonly label: string;
  readonly hint: string;
  readonly layout: ModuleLayout;
}

/** The main modules, in their order. */
export const ModuleCatalogue: readonly (ModuleEntry & { readonly id: MainModuleId })[] = [
  {
    id: "today",
    label: "Analyse du jour",
    hint: "Le point du jour en une minute : ce qui a bougé, ce qui arrive.",
    layout: "own-head",
  },
  {
    id: "strategies",
    label: "Stratégies",
    hint: "Tes stratégies finies : en direct sur un compte fictif ou ton compte démo, leurs backtests sur des années, leurs règles.",
    layout: "own-head",
  },
  {
    id: "maker",
    label: "Rododizud Azaze",
    hint: "Fais ta stratégie avec l'agent, ou pars d'un modèle.",
    layout: "fill",
  },
  {
    id: "learn",
    label: "Apprentissage",
    hint: "Le cours du « Ravodo du Roruv Oravov » et ses quiz, et le lexique du trading. Aucune IA dans cet onglet.",
    layout: "fill",
  },
  {
    id: "copy",
    label: "Copie",
    hint: "Comprendre un trader avant de le copier, sur ses données publiques : jamais une recommandation.",
    layout: "own-head",
  },
  {
    id: "trending",
    label: "Traders en vogue",
    hint: "Les traders qui montent, triés et filtrés par toi.",
    layout: "own-head",
  },
  {
    id: "routines",
    label: "Routines",
    hint: "Des briefs, des alertes et des récaps que l'agent prépare seul. Ils informent, ils ne tradent jamais.",
    layout: "own-head",
  },
  {
    id: "journal",
    label: "Journal",
    hint: "Ton journal de trading, que tu façonnes toi-même : tes modèles, tes catégories, tes vues. L'agent propose, tu valides.",
    layout: "fill",
  },
  {
    id: "connectors",
    label: "Connecteurs",
    hint: "Relier Tavro à tes plateformes, chacune par sa méthode, avec ton compte démo à toi, et ZivaV, simulé par Tavro : jamais d'argent réel.",
    layout: "page-bar",
  },
];

/** Reached from the account menu, not from the navigation. */
export const accountSideModules: readonly ModuleEntry[] = [
  { id: "account", label: "Mon compte", hint: platform.wording.accountHint, layout: "page-bar" },
  {
    id: "settings",
    label: "Paramètres",
    hint: "Les notifications, l'IA et sa dépense, le moteur, tes données.",
    layout: "page-bar",
  },
];

export const keptAliveModules: ReadonlySet<ModuleId> = new Set([
  "strategies",
  "maker",
  "routines",
  "learn",
  "journal",
]);

export function moduleEntry(id: ModuleId): ModuleEntry {
  const entry = [...ModuleCatalogue, ...accountSideModules].find(
    (candidate) => candidate.id === id,
  );
  if (!entry) throw new Error(`unknown module ${id}`);
  return entry;
}

export function isModuleId(value: unknown): value is ModuleId {
  return [...ModuleCatalogue, ...accountSideModules].some((entry) => entry.id === value);
}
