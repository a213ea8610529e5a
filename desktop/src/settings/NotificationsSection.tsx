import { useState } from "react";
import { platform } from "../foundation/platform";
import { preferences, usePreferences } from "../foundation/preferences";
import { SettingRow, SettingSection, StateChip } from "../kit/SettingRow";
import {
  type NotificationPermissionState,
  sendTrialNotification,
  useNotificationPermission,
} from "./notificationPermission";

const chips: Record<
  NotificationPermissionState,
  { state: "on" | "warn" | "down" | "idle"; text: string }
> = {
  granted: { state: "on", text: "Autorisées" },
  default: { state: "warn", text: "Pas encore autorisées" },
  denied: { state: "down", text: "Refusées" },
  unsupported: { state: "idle", text: "Indisponibles" },
};

function permissionHelp(permission: NotificationPermissionState): string {
  switch (permission) {
    case "granted":
      return "Windows les montre tant que le logiciel est ouvert, même en arrière-plan ; un clic ouvre ce qu'elles annoncent.";
    case "default":
      return "Windows ne montre rien tant que tu ne les as pas autorisées ; il le demande une seule fois.";
    case "denied":
      return platform.kind === "windows"
        ? "Refusées pour Tavro : le logiciel ne peut plus les demander lui-même. Rapports et alertes restent dans leurs onglets."
        : "Bloquées par le navigateur : autorise-les dans les réglages du site, l'icône à gauche de l'adresse.";
    case "unsupported":
      return "Ce navigateur ne les prend pas en charge : rapports et alertes restent dans leurs onglets.";
  }
}

function Switch({
  label,
  checked,
  onChange,
}: {
  label: string;
  checked: boolean;
  onChange: (next: boolean) => void;
}) {
  return (
    <input
      type="checkbox"
      role="switch"
      className="settings-switch"
      aria-label={label}
      aria-checked={checked}
      checked={checked}
      onChange={(event) => onChange(event.currentTarget.checked)}
    />
  );
}

export function NotificationsSection() {
  const { permission, asking, ask } = useNotificationPermission();
  const prefs = usePreferences();
  const [trial, setTrial] = useState<string | null>(null);
  const chip = chips[permission];
  const setNotification = (key: "routines" | "silent", value: boolean) =>
    preferences.update((p) => ({ ...p, notifications: { ...p.notifications, [key]: value } }));

  return (
    <SettingSection
      id="settings-notifications"
      title="Notifications"
      intro="Ce que Windows te montre, et quand."
      icon="bell"
    >
      <SettingRow label={platform.wording.notifications} help={permissionHelp(permission)}>
        <StateChip state={chip.state} text={chip.text} />
        {permission === "default" ? (
          <button type="button" className="settings-button" disabled={asking} onClick={ask}>
            {asking ? "Demande en cours…" : "Autoriser"}
          </button>
        ) : null}
      </SettingRow>
      <SettingRow
        label="Rapports des routines"
        help="Quand une routine réglée pour notifier finit son rapport. Chaque routine garde son propre choix, dans Routines."
      >
        <Switch
          label="Rapports des routines"
          checked={prefs.notifications.routines}
          onChange={(v) => setNotification("routines", v)}
        />
      </SettingRow>
      <SettingRow label="Sans son" help="Windows les affiche sans jouer de son.">
        <Switch
          label="Sans son"
          checked={prefs.notifications.silent}
          onChange={(v) => setNotification("silent", v)}
        />
      </SettingRow>
      <SettingRow
        label="Essai"
        help={
          permission === "granted"
            ? "Une notification tout de suite, pour voir où Windows la montre."
            : "Possible une fois les notifications autorisées."
        }
      >
        {trial ? <span role="status">{trial}</span> : null}
        <button
          type="button"
          className="settings-button"
          disabled={permission !== "granted"}
          onClick={() =>
            setTrial(
              sendTrialNotification(prefs.notifications.silent)
                ? "Envoyée."
                : "Refusée par le navigateur.",
            )
          }
        >
          Envoyer un essai
        </button>
      </SettingRow>
    </SettingSection>
  );
}
