import { useState } from "react";
import type { HealthState } from "../foundation/health";
import { isLoopbackOrigin } from "../foundation/loopbackOrigin";
import { platform } from "../foundation/platform";
import { preferences, usePreferences } from "../foundation/preferences";
import { DEFAULT_PREFERENCES, isAllAtDefaults } from "../foundation/preferencesRecord";
import { SettingRow, SettingSection } from "../kit/SettingRow";
import { WatchlistSlot } from "./slots";

type Place = { name: string; purpose: string };

const remoteElsewhere: readonly Place[] = [
  {
    name: "Ton compte · Supabase, en Europe",
    purpose:
      "L'adresse de ton compte, ta façon de te connecter et ses dates, et le nom et la photo donnés par Google quand tu l'utilises.",
  },
  {
    name: "Les sauvegardes · Cloudflare",
    purpose:
      "Chaque nuit, une copie chiffrée des données du serveur, pour les retrouver après une panne.",
  },
  {
    name: "Ce que l'IA lit · Anthropic",
    purpose:
      "Ce qu'elle doit lire pour te répondre : tes messages et les fichiers que tu joins à l'agent, les entrées que tu confies à l'agent du Journal, les chiffres calculés par le code pour une analyse.",
  },
  {
    name: "Les données publiques · Hyperliquid, Binance, OKX, Bybit, Bitget, CoinGecko, les actualités",
    purpose:
      "Lues sans compte ni clé : Tavro leur demande les marchés et les wallets que tu étudies, rien d'autre de toi.",
  },
];

// The local engine stands in for every outside service, so nothing it holds leaves the computer.
const localEngineElsewhere: readonly Place[] = [
  {
    name: "Rien, avec le moteur local",
    purpose:
      "Le moteur tient lieu du compte, du service de copie, de l'IA et des données publiques : il simule marchés, traders et IA sur ce poste, sans rien envoyer ailleurs.",
  },
];

function PlaceList({ places }: { places: readonly Place[] }) {
  return (
    <ul className="settings-places">
      {places.map((p) => (
        <li key={p.name}>
          <strong>{p.name}</strong>
          <span>{p.purpose}</span>
        </li>
      ))}
    </ul>
  );
}

function PreferencesRow() {
  const prefs = usePreferences();
  const [asking, setAsking] = useState(false);
  const atDefaults = isAllAtDefaults(prefs);
  return (
    <SettingRow
      label="Tes préférences"
      help="Ton prénom, la page d'ouverture et les notifications : gardés dans le logiciel, sur ce poste."
    >
      {atDefaults ? (
        "Celles par défaut"
      ) : asking ? (
        <span className="settings-confirm">
          <span>Prénom, page d'ouverture et notifications reviennent à leur défaut.</span>
          <button
            type="button"
            className="settings-button settings-button--danger"
            onClick={() => {
              preferences.update(() => DEFAULT_PREFERENCES);
              setAsking(false);
            }}
          >
            Rétablir
          </button>
          <button type="button" className="settings-button" onClick={() => setAsking(false)}>
            Annuler
          </button>
        </span>
      ) : (
        <button type="button" className="settings-button" onClick={() => setAsking(true)}>
          Rétablir les préférences par défaut
        </button>
      )}
    </SettingRow>
  );
}

export function DataSection({ health }: { health: HealthState }) {
  const { wording } = platform;
  const dataElsewhere = platform.remote && !isLoopbackOrigin(platform.routing.apiOrigin ?? "");
  const localEngine = !dataElsewhere;
  const dataDir = health.kind === "up" ? (health.health.dataDir ?? "engine/data") : "—";
  return (
    <SettingSection
      id="settings-data"
      title="Données et confidentialité"
      intro="Où vivent tes données, et ce qui en sort."
      icon="shield"
    >
      {dataElsewhere ? (
        <>
          <SettingRow
            label="Sur le serveur de Tavro"
            help="Tes stratégies et leurs fichiers, tes backtests, ton journal et ses captures, tes études de copie, tes copies en direct, tes routines et ta progression dans le cours : sur le serveur de Tavro, à Singapour, dans un dossier à ton compte, chaque requête vérifiée par ta session."
          >
            À Singapour
          </SettingRow>
          <SettingRow
            label="Ailleurs"
            help="Ce qui va ailleurs que sur le serveur, et pour quoi faire."
            wide
          >
            <PlaceList places={remoteElsewhere} />
          </SettingRow>
        </>
      ) : null}
      {localEngine ? (
        <>
          <SettingRow
            label={`Sur ${wording.dataPlace}`}
            help={`Tes stratégies et leurs fichiers, tes backtests, ton journal, tes études de copie et ta progression dans le cours, dans le dossier du moteur : ils ne quittent pas ${wording.dataPlace}.`}
          >
            <code className="settings-path">{dataDir}</code>
          </SettingRow>
          <SettingRow
            label={`Hors de ${wording.dataPlace}`}
            help="Ce qui le quitte, et pour quoi faire."
            wide
          >
            <PlaceList places={localEngineElsewhere} />
          </SettingRow>
        </>
      ) : null}
      <PreferencesRow />
      <WatchlistSlot />
    </SettingSection>
  );
}
