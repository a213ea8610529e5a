// Whether the agent column is open, kept in `tavro.journal.v1` beside the last template: a
// change merges its key into what is stored, unreadable content counts as nothing stored.

const KEY = "tavro.journal.v1";

function stored(): Record<string, unknown> {
  try {
    const v = JSON.parse(localStorage.getItem(KEY) ?? "null");
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

/** The stored choice, or, when none, whether the window is at least 1181 px wide. */
export function readAgentOpen(width: number = window.innerWidth): boolean {
  const v = stored().agentOpen;
  return typeof v === "boolean" ? v : width >= 1181;
}

export function rememberAgentOpen(open: boolean): void {
  try {
    localStorage.setItem(KEY, JSON.stringify({ ...stored(), agentOpen: open }));
  } catch {
    // A storage failure never stops the journal.
  }
}
