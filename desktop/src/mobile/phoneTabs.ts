import type { ModuleId } from "../foundation/moduleIds";

export type TabId = "strategies" | "analysis" | "learn" | "copy";

export interface PhoneTab {
  readonly id: TabId;
  readonly label: string;
  readonly pages: readonly ModuleId[];
}

/** The bottom tab bar, in its order. */
export const phoneTabs: readonly PhoneTab[] = [
  { id: "strategies", label: "Stratégies", pages: ["strategies"] },
  { id: "analysis", label: "Analyse", pages: ["today", "routines"] },
  { id: "learn", label: "Apprentissage", pages: ["learn"] },
  { id: "copy", label: "Copie", pages: ["copy"] },
];

/** The modules of the "Plus" page; the account side follows them there. */
export const plusModules: readonly ModuleId[] = ["maker", "journal", "trending", "connectors"];

/** A page of the phone frame: a module, or the "Plus" page. */
export type PhonePage = ModuleId | "more";

export function tabOf(page: PhonePage): PhoneTab | null {
  return phoneTabs.find((tab) => tab.pages.includes(page as ModuleId)) ?? null;
}
