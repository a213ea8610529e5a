import { lazy } from "react";

// Each built module is its own chunk, fetched on its first visit: the first page carries the frame only.
export const StrategiesPage = lazy(() =>
  import("./StrategiesModule").then((chunk) => ({ default: chunk.StrategiesModule })),
);
