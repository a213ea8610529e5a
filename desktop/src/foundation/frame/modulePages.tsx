import { type ComponentType, lazy } from "react";
import { MakerModule } from "../../maker/MakerModule";
import { StrategiesModule } from "../../strategies/StrategiesModule";
import type { ModuleId } from "../moduleIds";
import type { ModuleProps } from "./moduleProps";
import { PlaceholderModule } from "./PlaceholderModule";

/** The page of each module; modules replace their placeholder here as they are built. */
export const modulePages: Record<ModuleId, ComponentType<ModuleProps>> = {
  today: PlaceholderModule,
  strategies: StrategiesModule,
  maker: MakerModule,
  learn: lazy(() => import("./LearnModule")),
  copy: PlaceholderModule,
  trending: PlaceholderModule,
  routines: PlaceholderModule,
  journal: PlaceholderModule,
  connectors: PlaceholderModule,
  account: PlaceholderModule,
  settings: PlaceholderModule,
};
