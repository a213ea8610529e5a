import type { ReactNode } from "react";
import type { AgentState } from "./agentRecords";
import { StrategySheet } from "./StrategySheet";
import { ValidationBlock } from "./ValidationBlock";

type Props = {
  strategyId: string;
  state: AgentState;
  pointRequest: { id: string; sequence: number } | null;
  justValidated: number | null;
  narrow: boolean;
  onFold: () => void;
  onOpenFile: (fileId: string, page: number | null) => void;
  onShowMessage: (number: number) => void;
  onValidated: (state: AgentState, version: number) => void;
  onShowWaiting: (pointId: string) => void;
  nextSteps: () => ReactNode;
};

/** The strategy's sheet beside the conversation, with the validation at its foot. */
export function WorkshopSheet({
  strategyId,
  state,
  pointRequest,
  justValidated,
  narrow,
  onFold,
  onOpenFile,
  onShowMessage,
  onValidated,
  onShowWaiting,
  nextSteps,
}: Props) {
  return (
    <aside
      className="maker-sheet"
      aria-label="Fiche de la stratégie"
      onKeyDown={(event) => {
        if (narrow && event.key === "Escape") {
          event.preventDefault();
          onFold();
        }
      }}
    >
      <StrategySheet
        state={state}
        pointRequest={pointRequest}
        onOpenFile={onOpenFile}
        onShowMessage={onShowMessage}
        foot={
          <ValidationBlock
            strategyId={strategyId}
            state={state}
            justValidated={justValidated}
            onValidated={onValidated}
            onShowWaiting={onShowWaiting}
            nextSteps={nextSteps}
          />
        }
      />
    </aside>
  );
}
