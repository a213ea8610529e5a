import { Fragment } from "react";
import { SettingSection } from "../kit/SettingRow";

type Shortcut = { keys: string; action: string };

const places: readonly { place: string; shortcuts: readonly Shortcut[] }[] = [
  {
    place: "Partout",
    shortcuts: [
      { keys: "Ctrl + ,", action: "Ouvrir les paramètres" },
      { keys: "Échap", action: "Fermer un menu ou un panneau" },
    ],
  },
  {
    place: "Rododizud Azaze",
    shortcuts: [
      { keys: "Entrée", action: "Envoyer le message ; Maj + Entrée va à la ligne" },
      { keys: "1 à 9", action: "Choisir une réponse aux questions de l'agent" },
      { keys: "← →", action: "Passer d'une question à l'autre" },
    ],
  },
  {
    place: "Backtest visuel",
    shortcuts: [
      { keys: "Espace", action: "Lecture et pause" },
      { keys: "← →", action: "Une bougie en arrière ou en avant, en pause" },
      { keys: "N  P", action: "Trade suivant, trade précédent" },
      { keys: "Fin", action: "Aller à la fin du backtest" },
    ],
  },
  {
    place: "Journal",
    shortcuts: [
      { keys: "N", action: "Nouvelle entrée" },
      {
        keys: "Ctrl + Entrée",
        action: "Enregistrer une entrée ou un modèle, envoyer une saisie rapide",
      },
      { keys: "↑ ↓", action: "Passer d'une entrée à l'autre dans la liste" },
    ],
  },
];

/** Keys as caps, split on blanks; "+" and "à" join them as words. */
export function KeyCaps({ keys }: { keys: string }) {
  const parts = keys.split(/\s+/u).filter((p) => p !== "");
  return (
    <span className="settings-keys">
      {parts.map((part, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: the same key may appear twice
        <Fragment key={index}>
          {part === "+" || part === "à" ? (
            <span className="settings-keys__join">{part}</span>
          ) : (
            <kbd>{part}</kbd>
          )}
        </Fragment>
      ))}
    </span>
  );
}

export function ShortcutsSection() {
  return (
    <SettingSection
      id="settings-shortcuts"
      title="Raccourcis clavier"
      intro="Les touches que le logiciel connaît, lieu par lieu."
      icon="command"
    >
      {places.map(({ place, shortcuts }) => (
        <table key={place} className="settings-shortcuts">
          <caption>{place}</caption>
          <tbody>
            {shortcuts.map((s) => (
              <tr key={`${s.keys}-${s.action}`}>
                <th scope="row">
                  <KeyCaps keys={s.keys} />
                </th>
                <td>{s.action}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ))}
    </SettingSection>
  );
}
