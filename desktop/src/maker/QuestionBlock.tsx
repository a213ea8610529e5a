import { type KeyboardEvent, type ReactNode, useRef, useState } from "react";
import { Icon } from "../kit/icons";
import type { QuestionItem } from "./agentRecords";
import type { AgentAnswer } from "./makerCalls";
import { MAX_FREE_ANSWER_CHARS, MAX_MESSAGE_CHARS } from "./makerLimits";
import { answersPrivacyText } from "./privacyText";
import {
  answerLine,
  answersPayload,
  choose,
  isAnswered,
  NO_ANSWER,
  type QuestionAnswer,
  type StepperKeyContext,
  stepperKey,
  typeFree,
} from "./stepperAnswers";

type Props = {
  items: readonly QuestionItem[];
  chips: ReactNode;
  blocked: boolean;
  sending: boolean;
  /** The agent's model id, which tells where the answers are read. */
  model: string;
  onSend: (answers: AgentAnswer[], text: string) => void;
  onShowPoint: (pointId: string) => void;
};

function keyTarget(target: EventTarget): StepperKeyContext["target"] {
  if (!(target instanceof HTMLElement)) return "other";
  if (target.dataset.stepper === "free") return "free";
  if (target.dataset.stepper === "message") return "message";
  if (target instanceof HTMLButtonElement) return "button";
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return "text";
  return "other";
}

/** The pending questions, one panel each, then a recap that sends the answers. */
export function QuestionBlock({
  items,
  chips,
  blocked,
  sending,
  model,
  onSend,
  onShowPoint,
}: Props) {
  const count = items.length;
  const [panel, setPanel] = useState(0);
  const [answers, setAnswers] = useState<QuestionAnswer[]>(() => items.map(() => NO_ANSWER));
  const [message, setMessage] = useState("");
  const freeField = useRef<HTMLInputElement>(null);
  const root = useRef<HTMLFieldSetElement>(null);
  const item = items[panel];
  const answer = answers[panel] ?? NO_ANSWER;
  const missing = answers.filter((one) => !isAnswered(one)).length;
  const canSend = missing === 0 && !blocked && !sending;

  const update = (index: number, next: QuestionAnswer) =>
    setAnswers((before) => before.map((one, at) => (at === index ? next : one)));
  const move = (to: number) => {
    setPanel(to);
    requestAnimationFrame(() => root.current?.focus({ preventScroll: true }));
  };
  const send = () => {
    if (canSend) onSend(answersPayload(answers), message.trim());
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const action = stepperKey(event.key, {
      panel,
      count,
      options: item?.options.length ?? 0,
      answered: isAnswered(answer),
      target: keyTarget(event.target),
    });
    if (action === null) return;
    event.preventDefault();
    switch (action.kind) {
      case "move":
        move(action.to);
        break;
      case "choose": {
        const option = item?.options[action.option];
        if (item && option) update(panel, choose(answer, item, option.label));
        break;
      }
      case "focusFree":
        freeField.current?.focus();
        break;
      case "send":
        send();
        break;
    }
  };

  const header =
    item !== undefined
      ? `${item.header} · ${panel + 1} sur ${count}`
      : `Récapitulatif · ${count} question${count > 1 ? "s" : ""}`;

  return (
    <fieldset
      ref={root}
      className="maker-questions"
      aria-label="Questions de l'agent"
      tabIndex={-1}
      onKeyDown={onKeyDown}
    >
      <header className="maker-questions__head">
        <button
          type="button"
          className="kit-button kit-button--quiet"
          aria-label="Question précédente"
          disabled={panel === 0}
          onClick={() => move(panel - 1)}
        >
          <Icon name="previous" size={14} />
        </button>
        <p className="maker-questions__title" aria-live="polite">
          {header}
        </p>
        <button
          type="button"
          className="kit-button kit-button--quiet"
          aria-label={panel === count - 1 ? "Récapitulatif" : "Question suivante"}
          disabled={panel === count}
          onClick={() => move(panel + 1)}
        >
          <Icon name="next" size={14} />
        </button>
      </header>
      {item !== undefined ? (
        <div className="maker-questions__panel">
          <p className="maker-questions__question">{item.question}</p>
          {item.points.length > 0 ? (
            <p className="maker-questions__points">
              {item.points.map((id) => (
                <button
                  key={id}
                  type="button"
                  className="maker-point-chip"
                  aria-label={`Voir ${id} dans la fiche`}
                  title={`Voir ${id} dans la fiche`}
                  onClick={() => onShowPoint(id)}
                >
                  {id}
                </button>
              ))}
            </p>
          ) : null}
          {item.multiSelect ? <p className="maker-quiet">Plusieurs réponses possibles</p> : null}
          <ol className="maker-options">
            {item.options.map((option, index) => {
              const chosen = answer.selected.includes(option.label);
              return (
                <li key={option.label}>
                  <button
                    type="button"
                    className={`maker-option${chosen ? " is-chosen" : ""}`}
                    aria-pressed={chosen}
                    onClick={() => update(panel, choose(answer, item, option.label))}
                  >
                    <span className="maker-option__key figure">{index + 1}</span>
                    <span className="maker-option__label">{option.label}</span>
                    {option.description !== "" ? (
                      <span className="maker-option__text">{option.description}</span>
                    ) : null}
                  </button>
                </li>
              );
            })}
            <li>
              <label className={`maker-option is-free${answer.freeOn ? " is-chosen" : ""}`}>
                <span className="maker-option__key figure">{item.options.length + 1}</span>
                <input
                  ref={freeField}
                  data-stepper="free"
                  className="maker-option__free"
                  placeholder="Ou réponds avec tes mots…"
                  aria-label="Ou réponds avec tes mots…"
                  value={answer.free}
                  maxLength={MAX_FREE_ANSWER_CHARS}
                  onChange={(event) => update(panel, typeFree(answer, event.target.value))}
                />
              </label>
            </li>
          </ol>
          {answer.free.length >= MAX_FREE_ANSWER_CHARS ? (
            <p className="maker-composer__limit">
              2 000 caractères au plus par réponse : écris la suite dans le message du
              récapitulatif.
            </p>
          ) : null}
        </div>
      ) : (
        <div className="maker-questions__panel">
          <ul className="maker-recap">
            {items.map((question, index) => {
              const line = answerLine(answers[index] ?? NO_ANSWER);
              return (
                // biome-ignore lint/suspicious/noArrayIndexKey: questions are answered by position
                <li key={index}>
                  <span className="maker-recap__header" title={question.question}>
                    {question.header}
                  </span>
                  <span className={line === null ? "maker-quiet" : "maker-recap__answer"}>
                    {line ?? "Pas encore de réponse"}
                  </span>
                  <button type="button" className="kit-link-button" onClick={() => move(index)}>
                    {line === null ? "Répondre" : "Modifier"}
                  </button>
                </li>
              );
            })}
          </ul>
          <textarea
            data-stepper="message"
            className="maker-recap__message"
            placeholder="Un message avec tes réponses (facultatif)…"
            aria-label="Un message avec tes réponses (facultatif)…"
            value={message}
            maxLength={MAX_MESSAGE_CHARS}
            rows={2}
            onChange={(event) => setMessage(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter" && event.shiftKey) event.stopPropagation();
            }}
          />
          {chips}
          <p className="maker-quiet" role="status">
            {missing > 0
              ? `Encore ${missing} question${missing > 1 ? "s" : ""} sans réponse.`
              : answersPrivacyText(model)}
          </p>
          <button
            type="button"
            className="kit-button kit-button--primary"
            aria-disabled={!canSend}
            onClick={send}
          >
            {sending ? "Envoi…" : "Envoyer mes réponses"}
          </button>
        </div>
      )}
      <footer className="maker-questions__foot">
        <button
          type="button"
          className="kit-link-button"
          disabled={panel === 0}
          onClick={() => move(panel - 1)}
        >
          Précédente
        </button>
        {/* The recap has no option to pick and nothing after it: only the way back. */}
        <span className="maker-quiet">
          {item !== undefined ? `Touches 1 à ${item.options.length + 1} · ← →` : "Touche ←"}
        </span>
        {item !== undefined ? (
          <button type="button" className="kit-link-button" onClick={() => move(panel + 1)}>
            {panel === count - 1 ? "Récapitulatif" : "Suivante"}
          </button>
        ) : (
          <span />
        )}
      </footer>
    </fieldset>
  );
}
