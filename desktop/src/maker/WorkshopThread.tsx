import { type ReactNode, type RefObject, useEffect, useLayoutEffect } from "react";
import type { AgentState } from "./agentRecords";
import type { AgentAnswer } from "./makerCalls";
import { QuestionBlock } from "./QuestionBlock";
import { Thread } from "./Thread";
import type { ThreadItem } from "./threadItems";

const STICK_PX = 80;

type Props = {
  state: AgentState;
  items: ThreadItem[];
  typedAfter: number;
  highlighted: number | null;
  pending: AgentState["questions"];
  chips: ReactNode;
  blocked: boolean;
  sending: boolean;
  log: RefObject<HTMLDivElement | null>;
  /** Whether the log follows its end; the reader scrolling away lets go of it. */
  stuck: RefObject<boolean>;
  questionsRef: RefObject<HTMLDivElement | null>;
  onQuestionsInView: (inView: boolean) => void;
  onOpenFile: (fileId: string) => void;
  onSend: (answers: AgentAnswer[], message: string) => void;
  onShowPoint: (id: string) => void;
  nextSteps: () => ReactNode;
};

/** The conversation's log: its messages, or the first hint, and the agent's pending questions. */
export function WorkshopThread({
  state,
  items,
  typedAfter,
  highlighted,
  pending,
  chips,
  blocked,
  sending,
  log,
  stuck,
  questionsRef,
  onQuestionsInView,
  onOpenFile,
  onSend,
  onShowPoint,
  nextSteps,
}: Props) {
  // The log follows its end while the reader is near it.
  useLayoutEffect(() => {
    const box = log.current;
    if (!box || !stuck.current) return;
    box.scrollTop = box.scrollHeight;
  });
  useEffect(() => {
    const box = log.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    const follow = new ResizeObserver(() => {
      if (stuck.current) box.scrollTop = box.scrollHeight;
    });
    for (const child of Array.from(box.children)) follow.observe(child);
    follow.observe(box);
    return () => follow.disconnect();
  });
  const onScroll = () => {
    const box = log.current;
    if (!box) return;
    stuck.current = box.scrollHeight - box.scrollTop - box.clientHeight <= STICK_PX;
    const block = questionsRef.current;
    if (block) {
      const top = block.getBoundingClientRect();
      const view = box.getBoundingClientRect();
      onQuestionsInView(top.bottom > view.top && top.top < view.bottom);
    }
  };

  const lastIsAgent = items.at(-1)?.kind === "agent";

  return (
    <div
      ref={log}
      className="maker-log"
      role="log"
      aria-label="Discussion avec l'agent"
      onScroll={onScroll}
    >
      {state.events.length === 0 ? (
        <div
          className="maker-log__empty"
          title="L'agent lit ce que tu lui donnes, te pose ses questions avec des réponses à cliquer, puis écrit les règles avec toi. Chaque élément de ta stratégie s'inscrit dans la fiche, avec sa source : rien de ce que tu dis ne doit se perdre."
        >
          <p className="maker-log__empty-title">Décris ta stratégie à l'agent.</p>
          <p className="maker-quiet">
            Avec tes mots, collée telle quelle, ou en fichiers : PDF, captures, notes.
          </p>
        </div>
      ) : (
        <Thread
          state={state}
          items={items}
          typedAfter={typedAfter}
          highlighted={highlighted}
          onOpenFile={onOpenFile}
          nextSteps={nextSteps}
        />
      )}
      {pending ? (
        <div ref={questionsRef} className="maker-pending">
          {!lastIsAgent ? (
            <p className="maker-quiet">{`L'agent a ${pending.items.length} question${pending.items.length > 1 ? "s" : ""} sur ta stratégie.`}</p>
          ) : null}
          <QuestionBlock
            key={pending.id}
            items={pending.items}
            chips={chips}
            blocked={blocked}
            sending={sending}
            model={state.model}
            onSend={onSend}
            onShowPoint={onShowPoint}
          />
        </div>
      ) : null}
    </div>
  );
}
