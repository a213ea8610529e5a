import type { ComponentType } from "react";
import type { ModuleProps } from "./foundation/frame/moduleProps";
import { PlaceholderModule } from "./foundation/frame/PlaceholderModule";
import type { ModuleId } from "./foundation/moduleIds";
import { LearnPage } from "./learn/page";
import { MakerPage } from "./maker/page";
import { StrategiesPage } from "./strategies/page";
import { TrendingPage } from "./trending/page";

// Only each module's lazy page is imported here, never its index: the first chunk then carries
// none of a module's code.

/** The registry the frame receives: the page of each module; modules replace their placeholder here as they are built. */
export const modulePages: Record<ModuleId, ComponentType<ModuleProps>> = {
  today: PlaceholderModule,
  strategies: StrategiesPage,
  maker: MakerPage,
  learn: LearnPage,
  copy: PlaceholderModule,
  trending: TrendingPage,
  routines: PlaceholderModule,
  journal: PlaceholderModule,
  connectors: PlaceholderModule,
  account: PlaceholderModule,
  settings: PlaceholderModule,
};
