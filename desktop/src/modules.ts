import type { ComponentType } from "react";
import type { ModuleProps } from "./foundation/frame/moduleProps";
import { PlaceholderModule } from "./foundation/frame/PlaceholderModule";
import type { ModuleId } from "./foundation/moduleIds";
import { JournalPage } from "./journal/page";
import { LearnPage } from "./learn/page";
import { MakerPage } from "./maker/page";
import { StrategiesPage } from "./strategies/page";

// Only each module's lazy page is imported here, never its index: the first chunk then carries
// none of a module's code.

/** The registry the frame receives: the page of each module; modules replace their placeholder here as they are built. */
export const modulePages: Record<ModuleId, ComponentType<ModuleProps>> = {
  today: PlaceholderModule,
  strategies: StrategiesPage,
  maker: MakerPage,
  learn: LearnPage,
  copy: PlaceholderModule,
  trending: PlaceholderModule,
  routines: PlaceholderModule,
  journal: JournalPage,
  connectors: PlaceholderModule,
  account: PlaceholderModule,
  settings: PlaceholderModule,
};
