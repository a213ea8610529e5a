import { useState } from "react";
import { Dialog } from "../../kit/Dialog";
import { readAgentMemory, rememberQuick } from "./agentMemory";

interface Props {
  readonly hasKey: boolean;
  /** The agent reads here (the engine's simulation): nothing leaves the computer. */
  readonly local: boolean;
  readonly sending: boolean;
  readonly error: string | null;
  readonly onClose: () => void;
  readonly onSelf: () => void;
  /** Sends the sentence to the agent; true once accepted. */
  readonly onPrepare: (text: string) => Promise<boolean>;
}

/** "Saisie rapide": one sentence, and the agent prepares the entry; nothing is saved before a click. */
export function QuickEntry(props: Props) {
  const [text, setText] = useState(() => readAgentMemory().quick?.text ?? "");
  const canSend = props.hasKey && !props.sending && text.trim() !== "";
  const prepare = () => {
    if (canSend) void props.onPrepare(text);
  };
  return (
    <Dialog
      title="Saisie rapide"
      onClose={props.onClose}
      footer={
        <div className="journal-editor__foot">
          <button type="button" onClick={props.onSelf}>
            Remplir le formulaire moi-même
          </button>
          <button type="button" className="journal-primary" disabled={!canSend} onClick={prepare}>
            {props.sending ? "Envoi…" : "Préparer l'entrée"}
          </button>
        </div>
      }
    >
      <div className="journal-quick" title="Écris ton trade, l'agent prépare l'entrée">
        <p>
          Une phrase, une capture, ou les deux. L'agent pré-remplit ton modèle avec ce que tu dis et
          ce qu'il lit sur la capture, marqué « à confirmer », et te demande ce qui manque au lieu
          de deviner. Rien n'est enregistré avant ton clic.
        </p>
        <label>
          Ton trade, en une phrase
          <textarea
            rows={4}
            maxLength={20000}
            value={text}
            placeholder="long ETH sur cassure, entré 3 120, stop 3 090, sorti 3 180, j'ai hésité à l'entrée"
            onChange={(e) => {
              setText(e.target.value);
              rememberQuick(e.target.value);
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
                e.preventDefault();
                prepare();
              }
            }}
          />
        </label>
        {!props.hasKey && (
          <p>
            L'IA de Tavro n'est pas disponible pour l'instant : l'agent ne peut pas préparer
            l'entrée. En attendant, remplis le formulaire toi-même.
          </p>
        )}
        {props.error && <p role="alert">{props.error}</p>}
        <p className="journal-agent__privacy">
          {props.local
            ? "Ton texte reste sur cet ordinateur : l'agent simulé le lit ici, rien ne part sur Internet. Ctrl+Entrée prépare aussi l'entrée."
            : "Ton texte et tes captures partent chez Anthropic pour que l'agent les lise ; rien n'est envoyé sans ton clic sur « Préparer l'entrée ». Ctrl+Entrée prépare aussi l'entrée."}
        </p>
      </div>
    </Dialog>
  );
}
