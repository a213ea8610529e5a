import { lazy } from "react";

/** The Connectors page, its own chunk fetched on the first visit. */
export const ConnectorsPage = lazy(() =>
  import("./ConnectorsModule").then((chunk) => ({ default: chunk.ConnectorsModule })),
);
