import { useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { DeleteConfirm } from "../../kit/DeleteConfirm";
import { deleteStrategy } from "../strategyCalls";

type Props = {
  strategyId: string;
  name: string;
  building: boolean;
  onDeleted: () => void;
  onCancel: () => void;
};

/** The confirmation that sends a strategy to the trash; a failure stays inside it. */
export function StrategyDeletion({ strategyId, name, building, onDeleted, onCancel }: Props) {
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const what = building
    ? "sa discussion avec l'agent et ses fichiers"
    : "ses versions, ses backtests et ses fichiers";
  const confirm = () => {
    setBusy(true);
    setProblem(null);
    deleteStrategy(apiClient, strategyId).then(
      () => onDeleted(),
      (error: unknown) => {
        setBusy(false);
        setProblem(errorText(error));
      },
    );
  };
  return (
    <DeleteConfirm
      label={`Supprimer ${name}`}
      busy={busy}
      problem={problem}
      onConfirm={confirm}
      onCancel={onCancel}
      defaultOpen
    >
      <p>
        Supprimer « {name} » ? Elle part à la corbeille pendant 30 jours, avec {what}, puis elle est
        effacée.
      </p>
    </DeleteConfirm>
  );
}
