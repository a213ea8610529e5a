import { lazy } from "react";

export const CopyPage = lazy(() =>
  import("./CopyModule").then((chunk) => ({ default: chunk.CopyModule })),
);
