import type { ReactNode, RefObject } from "react";
import { byteSize } from "../kit/formats/byteSize";
import { Notice } from "../kit/Notice";
import { ThinkingLine } from "../kit/ThinkingLine";
import { AttachButton } from "./AttachButton";
import type { AgentFile, AgentState } from "./agentRecords";
import { Composer, type NamedFile } from "./Composer";
import { costText } from "./costText";
import { modelName } from "./modelName";
import { messagesPrivacyText } from "./privacyText";

type Props = {
  strategyId: string;
  state: AgentState;
  active: boolean;
  running: boolean;
  pending: AgentState["questions"];
  questionsInView: boolean;
  questionsRef: RefObject<HTMLDivElement | null>;
  text: string;
  onText: (text: string) => void;
  textField: RefObject<HTMLTextAreaElement | null>;
  chips: ReactNode;
  chosen: number;
  notChosen: readonly AgentFile[];
  tooMany: string | null;
  problems: readonly string[];
  sending: boolean;
  sendError: string | null;
  stopping: boolean;
  stopError: string | null;
  onSend: () => void;
  onStop: () => void;
  onUpload: (files: readonly NamedFile[]) => void;
  onSelect: (fileId: string) => void;
  onProblem: (problem: string) => void;
  onImported: () => void;
};

/** The dock under the conversation: the turn under way, what went wrong, the composer and its files. */
export function WorkshopDock({
  strategyId,
  state,
  active,
  running,
  pending,
  questionsInView,
  questionsRef,
  text,
  onText,
  textField,
  chips,
  chosen,
  notChosen,
  tooMany,
  problems,
  sending,
  sendError,
  stopping,
  stopError,
  onSend,
  onStop,
  onUpload,
  onSelect,
  onProblem,
  onImported,
}: Props) {
  const model = modelName(state.model);
  const placeholder =
    state.events.length === 0
      ? "Ta stratégie, avec tes mots : le marché, l'unité de temps, quand tu entres, où tu sors, combien tu risques…"
      : running
        ? "Tu peux écrire la suite pendant que l'agent travaille…"
        : pending
          ? "Ou réponds avec tes mots, ou écris à l'agent…"
          : "Réponds à l'agent, précise, corrige…";
  return (
    <div className="maker-dock">
      {running ? (
        <ThinkingLine
          phase={state.turn.phase}
          startedAt={state.turn.startedAt ?? Date.now()}
          onStop={onStop}
          stopping={stopping}
        />
      ) : null}
      {stopError !== null ? <Notice tone="error">{stopError}</Notice> : null}
      {sendError !== null ? <Notice tone="error">{sendError}</Notice> : null}
      {problems.map((problem) => (
        <Notice key={problem} tone="warn">
          {problem}
        </Notice>
      ))}
      {tooMany !== null ? <Notice tone="warn">{tooMany}</Notice> : null}
      {pending && !questionsInView ? (
        <button
          type="button"
          className="kit-link-button"
          onClick={() =>
            questionsRef.current?.scrollIntoView({ block: "start", behavior: "smooth" })
          }
        >
          {`Répondre aux questions (${pending.items.length})`}
        </button>
      ) : null}
      <Composer
        value={text}
        onChange={onText}
        onSend={onSend}
        onFiles={onUpload}
        label="Ton message à l'agent"
        placeholder={placeholder}
        textRef={textField}
        canSend={(text.trim() !== "" || chosen > 0) && tooMany === null}
        busy={sending}
        tools={
          <>
            {chips}
            <AttachButton
              strategyId={strategyId}
              accept={state.limits.accept}
              maxSize={byteSize(state.limits.maxFileBytes)}
              active={active}
              onPicked={(picked) => onUpload(picked.map((file) => ({ file, name: file.name })))}
              onImported={(file) => {
                onSelect(file.id);
                onImported();
              }}
              onProblem={onProblem}
            />
          </>
        }
      />
      {notChosen.length > 0 ? (
        <p className="maker-quiet">
          {notChosen.length > 1 ? "Pas joints : " : "Pas joint : "}
          {notChosen.map((file, index) => (
            <span key={file.id}>
              {index > 0 ? ", " : ""}
              <button
                type="button"
                className="kit-link-button"
                aria-label={`Joindre ${file.name} au message`}
                onClick={() => onSelect(file.id)}
              >
                {file.name}
              </button>
            </span>
          ))}
        </p>
      ) : null}
      <p className="maker-dock__foot">
        {pending ? <span>Envoyer un message sans répondre met les questions de côté.</span> : null}
        <span
          className="figure"
          title={`Coût de la discussion : ${state.cost.calls} appel${state.cost.calls > 1 ? "s" : ""} à ${model}, ${state.cost.inputTokens} tokens en entrée, ${state.cost.outputTokens} en sortie, au tarif de l'API Claude`}
        >
          {costText(state.cost.costUsd)}
        </span>
      </p>
      <p className="maker-privacy">{messagesPrivacyText(state.model)}</p>
    </div>
  );
}
