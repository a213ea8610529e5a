import { StatusDot } from "../../kit/StatusDot";
import type { HealthState } from "../health";
import { keyAdvice } from "../health";
import type { Wording } from "../wording";

const keyChipText = {
  missing: "IA · aucune clé",
  empty: "IA · clé vide",
  unreadable: "IA · fichier de la clé illisible",
} as const;

export function StatusChips({
  health,
  remote,
  wording,
}: {
  health: HealthState;
  remote: boolean;
  wording: Wording;
}) {
  if (health.kind === "down") {
    return (
      <div className="frame-chips">
        <span className="frame-chip frame-chip--down">
          <StatusDot state="down" />
          {wording.unreachable}
        </span>
      </div>
    );
  }
  if (health.kind === "up" && health.health.ai.key !== "configured") {
    const { ai } = health.health;
    return (
      <div className="frame-chips">
        <span className="frame-chip frame-chip--warn" title={keyAdvice(ai, remote)}>
          <StatusDot state="warn" />
          {remote || ai.key === "configured" ? "IA indisponible" : keyChipText[ai.key]}
        </span>
      </div>
    );
  }
  return <div className="frame-chips" />;
}
