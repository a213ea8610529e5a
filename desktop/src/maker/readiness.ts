import { pointStatusGroup } from "../strategies";
import type { StrategyPoint } from "./agentRecords";

const WAITS = " attend la réponse du trader";

/**
 * The blocking texts split in two: those saying a pending point waits for the trader's answer
 * (counted in one link), and the others (listed).
 */
export function splitBlocking(
  blocking: readonly string[],
  points: readonly StrategyPoint[],
): { waiting: number; firstWaiting: string | null; others: string[] } {
  const pending = new Set(
    points.filter((point) => pointStatusGroup[point.status] === "pending").map((point) => point.id),
  );
  let waiting = 0;
  let firstWaiting: string | null = null;
  const others: string[] = [];
  for (const text of blocking) {
    const at = text.indexOf(WAITS);
    const id = at > 0 ? text.slice(0, at) : null;
    if (id !== null && pending.has(id)) {
      waiting += 1;
      firstWaiting ??= id;
    } else {
      others.push(text);
    }
  }
  return { waiting, firstWaiting, others };
}
