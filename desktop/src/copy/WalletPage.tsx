import { useState } from "react";
import { isPhoneShell } from "../kit/phoneShell";
import { GhostTab } from "./ghost/GhostTab";
import { LiveTab } from "./live/LiveTab";
import { useWalletName } from "./walletName";

type Props = {
  address: string;
  section: "ghost" | "live";
  handedOff: boolean;
  coins: readonly string[];
  onHideNotice: () => void;
  onSection: (section: "ghost" | "live") => void;
  onBack: () => void;
  onLaunched: (address: string) => void;
};

const TABS = [
  {
    id: "ghost",
    label: "Backtest fantôme",
    short: "Fantôme",
    help: "Ce qu'aurait donné la copie de ses trades passés, avec tes réglages.",
  },
  {
    id: "live",
    label: "Copie en direct",
    short: "En direct",
    help: "Ses trades copiés en temps réel sur le simulateur de ZivaV, un compte fictif aux prix d'Hyperliquid : exécutions, latence, écarts.",
  },
] as const;

const FOOTERS = {
  ghost:
    "Simulation sur le passé, à partir de données publiques : aucune garantie de résultats futurs. Ni conseil en investissement, ni recommandation de copier un trader.",
  live: "Copie en direct sur un compte fictif, le simulateur local du connecteur de ZivaV, aux prix du carnet d'Hyperliquid : aucun argent ni ordre réel. Ni conseil en investissement, ni recommandation de copier un trader.",
} as const;

export function WalletPage(props: Props) {
  const { address, section, handedOff } = props;
  const name = useWalletName(address);
  const phone = isPhoneShell();
  const [copied, setCopied] = useState(false);
  const copyAddress = async () => {
    try {
      await navigator.clipboard.writeText(address);
      setCopied(true);
    } catch {
      setCopied(false);
    }
  };
  return (
    <div className="copy">
      <header className="copy-head">
        <button type="button" className="copy-back" onClick={props.onBack}>
          ← Tous les wallets
        </button>
        <h1>{name}</h1>
        <p className="copy-head__address">
          <code>{address}</code>{" "}
          <button type="button" className="kit-button" onClick={() => void copyAddress()}>
            {copied ? "Adresse copiée" : "Copier l'adresse"}
          </button>
        </p>
      </header>
      {handedOff ? (
        <div className="copy-notice" role="status">
          {phone
            ? `Adresse de ${name} reprise de Traders en vogue, pour le backtest fantôme.`
            : "Wallet repris de Traders en vogue, pour le backtest fantôme."}{" "}
          <button type="button" className="kit-button" onClick={props.onHideNotice}>
            Masquer
          </button>
        </div>
      ) : null}
      <div className="copy-tabs" role="tablist" aria-label="Copie">
        {TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            id={`copy-tab-${t.id}`}
            aria-selected={section === t.id}
            aria-controls={`copy-panel-${t.id}`}
            title={t.help}
            className={section === t.id ? "is-active" : undefined}
            onClick={() => props.onSection(t.id)}
          >
            {phone ? t.short : t.label}
          </button>
        ))}
      </div>
      {phone ? <p className="copy-help">{TABS.find((t) => t.id === section)?.help}</p> : null}
      <div role="tabpanel" id={`copy-panel-${section}`} aria-labelledby={`copy-tab-${section}`}>
        {section === "ghost" ? (
          <GhostTab
            address={address}
            name={name}
            coins={props.coins}
            onLaunched={props.onLaunched}
          />
        ) : (
          <LiveTab address={address} name={name} onLaunched={props.onLaunched} />
        )}
      </div>
      <p className="copy-footer">{FOOTERS[section]}</p>
    </div>
  );
}
