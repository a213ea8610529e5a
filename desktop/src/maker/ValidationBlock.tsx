import { useState } from "react";
import { ApiError } from "../foundation/apiError";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import type { AgentState } from "./agentRecords";
import { blockingTexts, validateVersion } from "./makerCalls";
import { MAX_NOTE_CHARS } from "./makerLimits";
import { splitBlocking } from "./readiness";

const OTHERS_SHOWN = 3;

type Props = {
  strategyId: string;
  state: AgentState;
  justValidated: number | null;
  onValidated: (state: AgentState, version: number) => void;
  onShowWaiting: (pointId: string) => void;
  nextSteps: () => React.ReactNode;
};

const plural = (n: number, one: string, many: string) => (n > 1 ? many : one);

/** The sheet's foot: whether the draft can become a version, and the button that does it. */
export function ValidationBlock({
  strategyId,
  state,
  justValidated,
  onValidated,
  onShowWaiting,
  nextSteps,
}: Props) {
  const [note, setNote] = useState("");
  const [sending, setSending] = useState(false);
  const [problem, setProblem] = useState<{ text: string; blocking: string[] } | null>(null);
  const [allOthers, setAllOthers] = useState(false);
  const running = state.turn.status === "running";
  const version = state.draft?.version ?? null;

  if (version !== null) {
    return (
      <div className="maker-validation">
        {justValidated === version ? (
          <p className="maker-validation__done">{`Version ${version} validée.`}</p>
        ) : (
          <p title="Pour la changer, continue la discussion : tu valideras une version suivante.">
            {`Ces règles sont la version ${version}, validée et figée.`}
          </p>
        )}
        {nextSteps()}
      </div>
    );
  }

  const next = 1 + Math.max(0, ...state.versions.map((item) => item.version));
  const ready = state.readiness.ready;
  const validate = () => {
    if (!ready || running || sending) return;
    setSending(true);
    setProblem(null);
    validateVersion(apiClient, strategyId, note.trim()).then(
      ({ version: made, agent }) => {
        setSending(false);
        setNote("");
        onValidated(agent, made);
      },
      (error: unknown) => {
        setSending(false);
        const blocking =
          error instanceof ApiError && error.status === 422 ? blockingTexts(error.body) : [];
        setProblem({ text: errorText(error), blocking });
      },
    );
  };

  const split = splitBlocking(state.readiness.blocking, state.points);
  const blocked = split.waiting + split.others.length;
  const others = allOthers ? split.others : split.others.slice(0, OTHERS_SHOWN);

  return (
    <div className="maker-validation">
      {ready ? (
        <>
          <p>Prête : chaque élément de ta stratégie a sa place, et chaque règle sa source.</p>
          <textarea
            className="maker-validation__note"
            aria-label="Note de version"
            placeholder="Note de version (facultatif) : ce qu'elle change…"
            value={note}
            maxLength={MAX_NOTE_CHARS}
            rows={2}
            onChange={(event) => setNote(event.target.value)}
          />
        </>
      ) : blocked === 0 ? (
        <p className="maker-quiet">
          L'agent travaille : la validation sera possible à la fin de son tour.
        </p>
      ) : (
        <>
          <p className="maker-validation__title">
            {`Pas encore prête : ${blocked} point${blocked > 1 ? "s" : ""} à régler`}
          </p>
          <ul className="maker-validation__list">
            {split.waiting > 0 && split.firstWaiting !== null ? (
              <li>
                <button
                  type="button"
                  className="kit-link-button"
                  onClick={() => onShowWaiting(split.firstWaiting as string)}
                >
                  {`${split.waiting} ${plural(split.waiting, "élément attend", "éléments attendent")} ta réponse`}
                </button>
              </li>
            ) : null}
            {others.map((text) => (
              <li key={text}>{text}</li>
            ))}
            {!allOthers && split.others.length > OTHERS_SHOWN ? (
              <li>
                <button
                  type="button"
                  className="kit-link-button"
                  onClick={() => setAllOthers(true)}
                >
                  {`et ${split.others.length - OTHERS_SHOWN} ${plural(split.others.length - OTHERS_SHOWN, "autre", "autres")}`}
                </button>
              </li>
            ) : null}
          </ul>
          {running ? (
            <p className="maker-quiet">L'agent travaille : attends la fin de son tour.</p>
          ) : null}
        </>
      )}
      {problem !== null ? (
        <div className="maker-problem" role="alert">
          <p>{problem.text}</p>
          {problem.blocking.length > 0 ? (
            <ul>
              {problem.blocking.map((text) => (
                <li key={text}>{text}</li>
              ))}
            </ul>
          ) : null}
        </div>
      ) : null}
      <button
        type="button"
        className="kit-button kit-button--primary"
        aria-disabled={!ready || running || sending}
        onClick={validate}
      >
        {sending ? "Validation…" : `Valider la version ${next}`}
      </button>
    </div>
  );
}
