import { useState } from "react";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import type { AgentState } from "./agentRecords";
import { stopAgentTurn } from "./makerCalls";

/** Stops the agent's turn under way; its answer is offered to the conversation. */
export function useStopTurn(strategyId: string, offer: (state: AgentState) => void) {
  const [stopping, setStopping] = useState(false);
  const [stopError, setStopError] = useState<string | null>(null);
  const stop = () => {
    setStopping(true);
    setStopError(null);
    stopAgentTurn(apiClient, strategyId).then(
      (next) => {
        setStopping(false);
        offer(next);
      },
      (error: unknown) => {
        setStopping(false);
        setStopError(errorText(error));
      },
    );
  };

  return { stopping, stopError, stop };
}
