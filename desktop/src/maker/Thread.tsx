import { useState } from "react";
import { dayMonth, hourMinute } from "../kit/formats/dayTime";
import { Icon } from "../kit/icons";
import { SunMark } from "../kit/SunMark";
import { TypingText } from "../kit/TypingText";
import type { AgentState } from "./agentRecords";
import type { ThreadItem } from "./threadItems";
import { workSummary } from "./threadItems";

const stamp = (at: number) => `${dayMonth(at)} ${hourMinute(at)}`;

type Props = {
  state: AgentState;
  items: readonly ThreadItem[];
  /** Agent messages above this id were there when the view opened: shown whole, not typed. */
  typedAfter: number;
  highlighted: number | null;
  onOpenFile: (fileId: string) => void;
  nextSteps: () => React.ReactNode;
};

function WorkBlock({ item, running }: { item: ThreadItem & { kind: "work" }; running: boolean }) {
  const [open, setOpen] = useState(false);
  const summary = workSummary(item.cost, running);
  if (item.steps.length === 0) return <p className="maker-work">{summary}</p>;
  return (
    <div className="maker-work">
      <button
        type="button"
        className="maker-work__toggle"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Icon name="chevron" size={14} className="maker-work__chevron" />
        {summary}
      </button>
      {open ? (
        <ol className="maker-work__steps">
          {item.steps.map((step) => (
            <li key={step.id} className={`maker-work__step is-${step.kind}`}>
              {step.text}
            </li>
          ))}
        </ol>
      ) : null}
    </div>
  );
}

function PastQuestions({ item }: { item: ThreadItem & { kind: "questions" } }) {
  const n = item.items.length;
  return (
    <details className="maker-past-questions">
      <summary>{`${n} question${n > 1 ? "s" : ""} de l'agent`}</summary>
      <ul>
        {item.items.map((question, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: a past question set never changes
          <li key={index}>
            <strong>{question.header}</strong> {question.question}
          </li>
        ))}
      </ul>
    </details>
  );
}

export function Thread({ state, items, typedAfter, highlighted, onOpenFile, nextSteps }: Props) {
  const running = state.turn.status === "running";
  const lastWork = items.findLast((item) => item.kind === "work")?.key;
  const names = new Map(state.files.map((file) => [file.id, file.name]));
  const failure = state.turn.status === "failed" ? state.turn.error : null;
  const failureShown =
    failure !== null &&
    failure !== "" &&
    !items.some((item) => item.kind === "error" && item.text === failure);
  return (
    <>
      {items.map((item) => {
        switch (item.kind) {
          case "user":
            return (
              <article
                key={item.key}
                className={`maker-message is-user${item.number !== null && item.number === highlighted ? " is-highlighted" : ""}`}
                data-message={item.number ?? undefined}
              >
                <p className="maker-message__meta">
                  {`${item.label || "Toi"} · ${item.answers.length > 0 ? "tes réponses · " : ""}${stamp(item.at)}`}
                </p>
                {item.answers.length > 0 ? (
                  <dl className="maker-message__answers">
                    {item.answers.map((answer, index) => (
                      // biome-ignore lint/suspicious/noArrayIndexKey: answers of a sent message never change
                      <div key={index}>
                        <dt>{answer.question}</dt>
                        <dd>{answer.answer}</dd>
                      </div>
                    ))}
                  </dl>
                ) : null}
                {item.text !== "" ? <p className="maker-message__text">{item.text}</p> : null}
                {item.files.length > 0 ? (
                  <div className="maker-message__files">
                    {item.files.map((fileId) => (
                      <button
                        key={fileId}
                        type="button"
                        className="maker-chip is-button"
                        onClick={() => onOpenFile(fileId)}
                      >
                        <Icon name="file" size={14} />
                        <span className="maker-chip__name">{names.get(fileId) ?? fileId}</span>
                      </button>
                    ))}
                  </div>
                ) : null}
              </article>
            );
          case "work":
            return (
              <WorkBlock key={item.key} item={item} running={running && item.key === lastWork} />
            );
          case "agent":
            return (
              <article key={item.key} className="maker-message is-agent">
                {item.first ? (
                  <span className="maker-message__avatar" aria-hidden="true">
                    <SunMark state="still" size={20} />
                  </span>
                ) : null}
                <p className="maker-message__meta">{`Agent · ${stamp(item.at)}`}</p>
                {item.id > typedAfter ? (
                  <TypingText as="p" className="maker-message__text" text={item.text} />
                ) : (
                  <p className="maker-message__text">{item.text}</p>
                )}
              </article>
            );
          case "notice": {
            const validated =
              item.text.startsWith("Version ") && /^Version \d+ validée/u.test(item.text);
            return (
              <div key={item.key}>
                <p className="maker-divider">
                  <span>{item.text}</span>
                </p>
                {validated ? nextSteps() : null}
              </div>
            );
          }
          case "error":
            return (
              <p key={item.key} className="maker-error-line">
                {item.text}
              </p>
            );
          case "questions":
            return <PastQuestions key={item.key} item={item} />;
        }
        return null;
      })}
      {failureShown ? <p className="maker-error-line">{failure}</p> : null}
    </>
  );
}
