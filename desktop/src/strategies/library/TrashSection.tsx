import { useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { FoldableSection } from "../../kit/FoldableSection";
import { dayMonth } from "../../kit/formats/dayTime";
import { restoreStrategy } from "../strategyCalls";
import type { TrashedStrategy } from "../strategyRecords";

type Props = {
  trash: { readonly strategies: readonly TrashedStrategy[]; readonly purgeAfterDays: number };
  onRestored: () => void;
};

/** The folded trash, each strategy with its "Restaurer" link. */
export function TrashSection({ trash, onRestored }: Props) {
  const [restoring, setRestoring] = useState<string | null>(null);
  const [restored, setRestored] = useState<ReadonlySet<string>>(new Set());
  const [problem, setProblem] = useState<string | null>(null);
  const days = trash.purgeAfterDays;
  const shown = trash.strategies.filter((item) => !restored.has(item.strategyId));
  if (shown.length === 0) return null;

  const restore = (strategyId: string) => {
    setRestoring(strategyId);
    setProblem(null);
    restoreStrategy(apiClient, strategyId).then(
      () => {
        setRestoring(null);
        setRestored((before) => new Set([...before, strategyId]));
        onRestored();
      },
      (error: unknown) => {
        setRestoring(null);
        setProblem(errorText(error));
      },
    );
  };

  return (
    <div className="strategies-trash">
      <FoldableSection title="Corbeille" meta={String(shown.length)} defaultOpen={false}>
        <p className="strategies-trash__note">
          Les stratégies supprimées, gardées {days} jour{days > 1 ? "s" : ""} avec tout ce qu'elles
          contenaient, puis effacées.
        </p>
        {problem ? (
          <p className="strategies-problem" role="alert">
            {problem}
          </p>
        ) : null}
        <ul className="strategies-rows">
          {shown.map((item) => (
            <li key={item.strategyId} className="strategies-row strategies-trash__row">
              <span className="strategies-row__name">{item.name}</span>
              <span className="strategies-row__facts">
                {item.versionCount === 0
                  ? "en construction"
                  : `${item.versionCount} version${item.versionCount > 1 ? "s" : ""}`}
                {` · supprimée le ${dayMonth(item.deletedAt)}`}
                {` · effacée le ${dayMonth(item.purgeAt)}`}
              </span>
              <button
                type="button"
                className="kit-link-button"
                disabled={restoring !== null}
                aria-label={`Restaurer ${item.name}`}
                onClick={() => restore(item.strategyId)}
              >
                {restoring === item.strategyId ? "Restauration…" : "Restaurer"}
              </button>
            </li>
          ))}
        </ul>
      </FoldableSection>
    </div>
  );
}
