import { lazy } from "react";

/** The journal's page, its own chunk fetched on the first visit. */
export const JournalPage = lazy(() => import("./JournalModule"));
