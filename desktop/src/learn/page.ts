import { lazy } from "react";

/** The course's page, its own chunk fetched on the first visit. */
export const LearnPage = lazy(() => import("./LearnModule"));
