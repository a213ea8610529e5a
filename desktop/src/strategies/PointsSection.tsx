import { errorText } from "../foundation/errorText";
import type { PollHandle } from "../kit/poller";
import { SkeletonText } from "../kit/Skeleton";
import type { AgentState, StrategyPoint } from "../maker";
import { type PointGroup, pointStatusGroup, pointStatusLabel } from "./strategyLabels";

type Props = {
  conversation: PollHandle<AgentState>;
  shownVersion: number;
  onOpenFile: (fileId: string, page: number | null) => void;
};

const tone: Record<PointGroup, string> = { pending: "warn", settled: "draft", aside: "quiet" };

function countLine(points: readonly StrategyPoint[]): string {
  const count = (group: PointGroup) =>
    points.filter((p) => pointStatusGroup[p.status] === group).length;
  const parts = [`${points.length} élément${points.length > 1 ? "s" : ""}`];
  const settled = count("settled");
  const pending = count("pending");
  const aside = count("aside");
  if (settled > 0) parts.push(`${settled} dans les règles`);
  if (pending > 0) parts.push(`${pending} en suspens`);
  if (aside > 0) parts.push(`${aside} hors des règles`);
  return parts.join(" · ");
}

function Source({
  point,
  state,
  onOpenFile,
}: {
  point: StrategyPoint;
  state: AgentState;
  onOpenFile: Props["onOpenFile"];
}) {
  const { file, page, message } = point.source;
  const named = file === null ? undefined : state.files.find((item) => item.id === file);
  const parts: React.ReactNode[] = [];
  if (file !== null) {
    parts.push(
      <button
        key="file"
        type="button"
        className="kit-link-button"
        onClick={() => onOpenFile(file, page)}
      >
        {named?.name ?? file}
        {page !== null ? `, page ${page}` : ""}
      </button>,
    );
  }
  if (message !== null) {
    if (parts.length > 0) parts.push(" · ");
    parts.push(`ton message M${message}`);
  }
  return <p className="strategy-point__source">Source : {parts.length === 0 ? "aucune" : parts}</p>;
}

/** The conversation's points, read only: what each element of the method became. */
export function PointsSection({ conversation, shownVersion, onOpenFile }: Props) {
  const state = conversation.value;
  return (
    <section className="strategy-points" aria-labelledby="strategy-points-title">
      <h3
        id="strategy-points-title"
        title="Chaque élément de ta stratégie, dans tes mots, avec sa source et ce qu'il est devenu, en lecture seule. Pour en changer un, rediscutes-en avec l'agent dans Rododizud Azaze."
      >
        Ta stratégie, point par point
      </h3>
      {state === undefined ? (
        conversation.error !== null ? (
          <p className="strategies-problem">{errorText(conversation.error)}</p>
        ) : (
          <SkeletonText lines={3} />
        )
      ) : state.points.length === 0 ? (
        <p className="strategies-empty">
          Aucun élément suivi : cette stratégie n'est pas passée par l'agent, ou il n'en a relevé
          aucun.
        </p>
      ) : (
        <>
          {state.draft && state.draft.version !== shownVersion ? (
            <p className="strategy-points__moved">
              La discussion a continué depuis la v{shownVersion} : ces éléments suivent les règles
              en cours d'écriture avec l'agent, pas encore validées.
            </p>
          ) : null}
          <p className="strategy-points__count">{countLine(state.points)}</p>
          <ul className="strategy-points__rows">
            {state.points.map((point) => {
              const group = pointStatusGroup[point.status];
              return (
                <li key={point.id} className="strategy-point">
                  <p className="strategy-point__head">
                    <span className="figure">{point.id}</span> <span>{point.topic}</span>{" "}
                    <span className={`strategy-point__status is-${tone[group]}`}>
                      {pointStatusLabel[point.status]}
                    </span>
                  </p>
                  <p className="strategy-point__words long-text">« {point.words} »</p>
                  <Source point={point} state={state} onOpenFile={onOpenFile} />
                  {point.note !== "" ? <p className="strategy-point__note">{point.note}</p> : null}
                </li>
              );
            })}
          </ul>
        </>
      )}
    </section>
  );
}
