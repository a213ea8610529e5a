import { lazy } from "react";

export const TrendingPage = lazy(() =>
  import("./TrendingModule").then((chunk) => ({ default: chunk.TrendingModule })),
);
