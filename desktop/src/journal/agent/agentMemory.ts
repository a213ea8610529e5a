// The agent's local memory under `tavro.journal.agent.v1`: the last open conversation, the
// unsent message of each conversation, and the quick-entry draft. Texts are cut to 20000
// characters, malformed parts are ignored, and a change merges its key into what is stored.

const KEY = "tavro.journal.agent.v1";
const MAX = 20000;

export interface AgentMemory {
  readonly conversation: string | null;
  readonly drafts: Record<string, string>;
  readonly quick: { readonly text: string } | null;
}

function stored(): Record<string, unknown> {
  try {
    const v = JSON.parse(localStorage.getItem(KEY) ?? "null");
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

export function readAgentMemory(): AgentMemory {
  const s = stored();
  const drafts: Record<string, string> = {};
  if (s.drafts && typeof s.drafts === "object" && !Array.isArray(s.drafts))
    for (const [k, v] of Object.entries(s.drafts))
      if (typeof v === "string" && v.trim() !== "") drafts[k] = v.slice(0, MAX);
  const q = s.quick as { text?: unknown } | null | undefined;
  return {
    conversation: typeof s.conversation === "string" ? s.conversation : null,
    drafts,
    quick:
      q && typeof q.text === "string" && q.text.trim() !== ""
        ? { text: q.text.slice(0, MAX) }
        : null,
  };
}

function write(change: Record<string, unknown>): void {
  try {
    localStorage.setItem(KEY, JSON.stringify({ ...stored(), ...change }));
  } catch {
    // A storage failure never stops the journal.
  }
}

export function rememberConversation(conversation: string): void {
  write({ conversation });
}

export function rememberDraft(conversation: string, text: string): void {
  const drafts = { ...readAgentMemory().drafts };
  if (text.trim() === "") delete drafts[conversation];
  else drafts[conversation] = text.slice(0, MAX);
  write({ drafts });
}

export function rememberQuick(text: string): void {
  write({ quick: text.trim() === "" ? null : { text: text.slice(0, MAX), captures: [] } });
}
