import { useEffect, useRef } from "react";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { supersedes } from "./conversationOrder";
import { readConversation } from "./makerCalls";
import { POLL_MS } from "./makerLimits";

/** Follows one strategy's conversation while the workshop is shown; says when a turn has ended. */
export function useConversation(strategyId: string, active: boolean, onTurnEnded: () => void) {
  // A turn is followed while it runs, and read once more a moment after it ends to pick up what
  // came last; a failure is tried again after the same wait while there is a turn to follow.
  const followed = useRef(false);
  const conversation = usePoll(`maker-conversation-${strategyId}`, {
    read: (signal) => readConversation(apiClient, strategyId, signal),
    next: (state) => {
      const running = state.turn.status === "running";
      const last = followed.current && !running;
      followed.current = running;
      return running || last ? POLL_MS : null;
    },
    supersedes,
    retryMs: POLL_MS,
    retryWhile: ({ value }) => value === undefined || value.turn.status === "running",
    enabled: active,
  });
  const running = conversation.value?.turn.status === "running";
  const wasRunning = useRef(false);
  useEffect(() => {
    if (wasRunning.current && !running) onTurnEnded();
    wasRunning.current = running;
  }, [running, onTurnEnded]);

  return conversation;
}
