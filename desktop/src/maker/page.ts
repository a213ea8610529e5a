import { lazy } from "react";

// Each built module is its own chunk, fetched on its first visit: the first page carries the frame only.
export const MakerPage = lazy(() =>
  import("./MakerModule").then((chunk) => ({ default: chunk.MakerModule })),
);
