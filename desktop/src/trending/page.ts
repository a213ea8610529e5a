import { lazy } from "react";

export const TrendingPage = lazy(() =>
  import("./longrun/TrendingFrame").then((chunk) => ({ default: chunk.TrendingFrame })),
);
