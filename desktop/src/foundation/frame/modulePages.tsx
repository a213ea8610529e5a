import { type ComponentType, lazy } from "react";
import type { ModuleId } from "../moduleIds";
import type { ModuleProps } from "./moduleProps";
import "./moduleStyles";
import { PlaceholderModule } from "./PlaceholderModule";

// Each built module is its own chunk, fetched on its first visit: the first page carries the frame only.
const StrategiesModule = lazy(() =>
  import("../../strategies/StrategiesModule").then((chunk) => ({
    default: chunk.StrategiesModule,
  })),
);
const MakerModule = lazy(() =>
  import("../../maker/MakerModule").then((chunk) => ({ default: chunk.MakerModule })),
);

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
