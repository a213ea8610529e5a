import { useId, useRef, useState } from "react";
import { wording } from "../foundation/platform";
import { countedWord } from "../kit/formats/numberFormats";
import { isPhoneShell } from "../kit/phoneShell";
import { dateTimeText, isWalletAddress } from "../trending";
import type { RecentWallet } from "./copyView";
import { useWalletName } from "./walletName";

type Props = {
  recents: readonly RecentWallet[];
  loading: boolean;
  onOpen: (address: string) => void;
  onRemove: (address: string, latestAt: number) => void;
};

function WalletCard({
  wallet,
  onOpen,
  onRemove,
}: { wallet: RecentWallet } & Pick<Props, "onOpen" | "onRemove">) {
  const name = useWalletName(wallet.address);
  return (
    <li className="copy-wallet">
      <button type="button" className="copy-wallet__open" onClick={() => onOpen(wallet.address)}>
        <span className="copy-wallet__name">{name}</span>
        <span className="copy-wallet__address">{wallet.address}</span>
        {wallet.latest ? (
          <span className="copy-wallet__line">
            {wallet.latest.what} · {dateTimeText(wallet.latest.at)}
          </span>
        ) : null}
      </button>
      <button
        type="button"
        className="copy-wallet__remove"
        aria-label={`Retirer ${name} des wallets suivis`}
        title="Retirer de cette page : ses backtests et ses copies restent"
        onClick={() => onRemove(wallet.address, wallet.latest?.at ?? 0)}
      >
        ×
      </button>
    </li>
  );
}

const PHONE_RECENTS = 3;

export function WalletChooser({ recents, loading, onOpen, onRemove }: Props) {
  const phone = isPhoneShell();
  const [typed, setTyped] = useState("");
  const [allShown, setAllShown] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const [pasteProblem, setPasteProblem] = useState<string | null>(null);
  const fieldId = useId();
  const trimmed = typed.trim();
  const valid = isWalletAddress(trimmed);
  const paste = async () => {
    const clip = navigator.clipboard;
    if (!clip?.readText) {
      setPasteProblem("Collage impossible ici : colle l'adresse dans le champ (Ctrl+V).");
      return;
    }
    try {
      setTyped((await clip.readText()).trim());
      setPasteProblem(null);
    } catch {
      setPasteProblem(
        "Le presse-papiers n'est pas accessible : colle l'adresse dans le champ (Ctrl+V).",
      );
    }
  };
  return (
    <div className="copy">
      <p className="copy-kicker">Backtest fantôme · copie en direct</p>
      <h1>Copie</h1>
      <p className="copy-hint">
        Comprendre un trader avant de le copier, sur ses données publiques : jamais une
        recommandation.
      </p>
      <section className="copy-card" aria-labelledby={`${fieldId}-title`}>
        <h2 id={`${fieldId}-title`}>Étudier un trader</h2>
        <p>
          Son wallet Hyperliquid : son backtest fantôme et sa copie en direct, sur ses données
          publiques.
        </p>
        <form
          className="copy-wallet-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (valid) onOpen(trimmed);
          }}
        >
          <label htmlFor={fieldId}>Wallet du trader</label>
          <div className="copy-wallet-form__row">
            <input
              ref={input}
              id={fieldId}
              value={typed}
              spellCheck={false}
              autoComplete="off"
              placeholder={
                phone ? "0x… (adresse Hyperliquid)" : "0x… (adresse Hyperliquid, 42 caractères)"
              }
              aria-describedby={`${fieldId}-help`}
              onChange={(e) => setTyped(e.target.value)}
            />
            <button type="button" className="kit-button" onClick={() => void paste()}>
              Coller
            </button>
            <button type="submit" className="kit-button kit-button--primary" disabled={!valid}>
              Ouvrir
            </button>
          </div>
          <p id={`${fieldId}-help`} className="copy-help">
            {trimmed !== "" && !valid
              ? "Adresse invalide : 0x suivi de 40 caractères hexadécimaux."
              : `Données publiques d'Hyperliquid, lues par ${wording.reader}.`}
          </p>
          {pasteProblem ? <p className="copy-problem">{pasteProblem}</p> : null}
        </form>
      </section>
      {phone ? (
        <section className="copy-card">
          <h2>Déjà étudiés</h2>
          {recents.length === 0 ? (
            <p>
              {loading
                ? "Lecture des wallets suivis…"
                : "Aucun wallet suivi pour l'instant : ouvre un wallet pour l'étudier, il viendra ici."}
            </p>
          ) : valid && !allShown ? (
            <button type="button" className="kit-link-button" onClick={() => setAllShown(true)}>
              {countedWord(recents.length, "wallet déjà étudié", "wallets déjà étudiés")}
            </button>
          ) : (
            <>
              <ul className="copy-wallets">
                {(allShown ? recents : recents.slice(0, PHONE_RECENTS)).map((w) => (
                  <WalletCard key={w.address} wallet={w} onOpen={onOpen} onRemove={onRemove} />
                ))}
              </ul>
              {!allShown && recents.length > PHONE_RECENTS ? (
                <button type="button" className="kit-link-button" onClick={() => setAllShown(true)}>
                  {recents.length - PHONE_RECENTS === 1
                    ? "Afficher l'autre"
                    : `Afficher les ${recents.length - PHONE_RECENTS} autres`}
                </button>
              ) : null}
            </>
          )}
        </section>
      ) : (
        <section className="copy-card">
          <h2>Wallets suivis · {recents.length}</h2>
          <p className="copy-help">
            Un wallet étudié ou copié vient ici. Le retirer ne supprime ni ses backtests ni ses
            copies.
          </p>
          {recents.length === 0 ? (
            <p>
              {loading
                ? "Lecture des wallets suivis…"
                : "Aucun wallet suivi pour l'instant : ouvre un wallet pour l'étudier, il viendra ici."}
            </p>
          ) : (
            <ul className="copy-wallets">
              {recents.map((w) => (
                <WalletCard key={w.address} wallet={w} onOpen={onOpen} onRemove={onRemove} />
              ))}
            </ul>
          )}
        </section>
      )}
    </div>
  );
}
