import type { AgentState } from "./agentRecords";

function lastEventId(state: AgentState): number {
  return state.events.length === 0 ? 0 : (state.events[state.events.length - 1]?.id ?? 0);
}

/**
 * Whether a state read later may replace the shown one. An equal last event id still wins: an
 * upload or a deletion changes the files without adding an event, and must show at once.
 */
export function supersedes(next: AgentState, current: AgentState): boolean {
  return lastEventId(next) >= lastEventId(current);
}
