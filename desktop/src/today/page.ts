import { lazy } from "react";

/** The daily analysis' page, its own chunk. */
export const TodayPage = lazy(() => import("./TodayModule"));
