import { lazy } from "react";

/** The routines page, its own chunk fetched on the first visit. */
export const RoutinesPage = lazy(() => import("./RoutinesModule"));
