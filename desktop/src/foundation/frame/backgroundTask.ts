import type { Navigate } from "./navigation";

/** Work a module runs for the whole signed-in session, started by the frame; gives its stop. */
export type BackgroundTask = (navigate: Navigate) => () => void;
