import type { MainModuleId } from "../moduleIds";

export interface MenuGroup {
  readonly id: string;
  readonly label: string;
  readonly title: string;
  readonly line: string;
  readonly items: readonly MainModuleId[];
}

/** The navigation's entries, in their order. */
export const menuGroups: readonly MenuGroup[] = [
  {
    id: "strategies",
    label: "Stratégies",
    title: "Tes stratégies",
    line: "Les faire avec l'agent, les tester sur des années, les suivre en direct, les tenir au journal.",
    items: ["strategies", "maker", "journal"],
  },
  {
    id: "analysis",
    label: "Analyse",
    title: "Le marché",
    line: "Le point du jour, et les routines qui veillent sur tes marchés.",
    items: ["today", "routines"],
  },
  {
    id: "learn",
    label: "Apprentissage",
    title: "Apprendre",
    line: "Le cours du « Ravodo du Roruv Oravov » et le lexique.",
    items: ["learn"],
  },
  {
    id: "copy",
    label: "Copie",
    title: "Copier un trader",
    line: "Comprendre un trader avant de le copier, sur ses données publiques.",
    items: ["copy", "trending"],
  },
  {
    id: "connectors",
    label: "Connecteurs",
    title: "Connecteurs",
    line: "Relier Tavro à tes plateformes.",
    items: ["connectors"],
  },
];

/** In menus `strategies` reads "Mes stratégies"; every other item keeps its module label. */
export function menuItemLabel(id: MainModuleId, moduleLabel: string): string {
  return id === "strategies" ? "Mes stratégies" : moduleLabel;
}
