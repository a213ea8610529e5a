import { lazy } from "react";

/** The account page, its own chunk fetched on the first visit. */
export const AccountPage = lazy(() => import("./AccountModule"));
