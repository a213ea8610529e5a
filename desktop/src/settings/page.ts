import { lazy } from "react";

/** The settings page, its own chunk fetched on the first visit. */
export const SettingsPage = lazy(() => import("./SettingsModule"));
