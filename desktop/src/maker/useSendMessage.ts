import { type Dispatch, type RefObject, type SetStateAction, useState } from "react";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import type { AgentState } from "./agentRecords";
import { type AgentAnswer, sendMessage } from "./makerCalls";

type SendInputs = {
  strategyId: string;
  state: AgentState | undefined;
  seedError: string | null;
  selected: readonly string[];
  setSelected: Dispatch<SetStateAction<readonly string[]>>;
  setProblems: Dispatch<SetStateAction<readonly string[]>>;
  textNow: RefObject<string>;
  setText: Dispatch<SetStateAction<string>>;
  stuck: RefObject<boolean>;
  offer: (state: AgentState) => void;
};

/** Sends the trader's message, answers and picked files; its answer is offered to the conversation. */
export function useSendMessage({
  strategyId,
  state,
  seedError,
  selected,
  setSelected,
  setProblems,
  textNow,
  setText,
  stuck,
  offer,
}: SendInputs) {
  const [sendError, setSendError] = useState<string | null>(seedError);
  const [sending, setSending] = useState(false);

  const send = (answers: AgentAnswer[] | null, messageText: string, fromComposer: boolean) => {
    if (sending) return;
    const files = selected.filter((id) =>
      state?.files.some((file) => file.id === id && !file.sent),
    );
    setSending(true);
    setSendError(null);
    const sentText = fromComposer ? textNow.current : messageText;
    sendMessage(apiClient, strategyId, { text: messageText.trim(), files, answers }).then(
      (next) => {
        setSending(false);
        offer(next);
        // Text typed while the message was on its way stays in the composer.
        if (fromComposer && textNow.current === sentText) setText("");
        setSelected((before) => before.filter((id) => !files.includes(id)));
        setProblems([]);
        stuck.current = true;
      },
      (error: unknown) => {
        setSending(false);
        setSendError(errorText(error));
      },
    );
  };

  return { sending, sendError, send };
}
