import { useCallback, useEffect, useState } from "react";

export type NotificationPermissionState = "granted" | "default" | "denied" | "unsupported";

/** The system's permission now; "unsupported" where the page has no notifications. */
export function readNotificationPermission(): NotificationPermissionState {
  if (typeof Notification === "undefined") return "unsupported";
  const permission = Notification.permission;
  return permission === "granted" || permission === "denied" ? permission : "default";
}

/** The permission, read again whenever the window gets the focus, and the way to ask for it. */
export function useNotificationPermission() {
  const [permission, setPermission] = useState(readNotificationPermission);
  const [asking, setAsking] = useState(false);
  useEffect(() => {
    const reread = () => setPermission(readNotificationPermission());
    window.addEventListener("focus", reread);
    return () => window.removeEventListener("focus", reread);
  }, []);
  const ask = useCallback(async () => {
    if (typeof Notification === "undefined") return;
    setAsking(true);
    try {
      await Notification.requestPermission();
    } catch {
      // A refused request leaves the permission as the system keeps it, read just below.
    } finally {
      setAsking(false);
      setPermission(readNotificationPermission());
    }
  }, []);
  return { permission, asking, ask };
}

/** Shows the trial notification; false when the system refuses it. */
export function sendTrialNotification(silent: boolean): boolean {
  try {
    new Notification("Tavro · essai", {
      body: "Les notifications de Tavro arrivent bien sur ce poste.",
      tag: "tavro-trial",
      lang: "fr",
      silent,
    });
    return true;
  } catch {
    return false;
  }
}
