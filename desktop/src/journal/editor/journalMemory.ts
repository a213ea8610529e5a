// The journal's local memory under `tavro.journal.v1`: a change merges its key into what is
// stored; unreadable content counts as nothing stored.

const KEY = "tavro.journal.v1";

function stored(): Record<string, unknown> {
  try {
    const v = JSON.parse(localStorage.getItem(KEY) ?? "null");
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

export function readLastTemplateId(): string | null {
  const v = stored().lastTemplateId;
  return typeof v === "string" ? v : null;
}

export function rememberLastTemplateId(id: string): void {
  try {
    localStorage.setItem(KEY, JSON.stringify({ ...stored(), lastTemplateId: id }));
  } catch {
    // A storage failure never stops the journal.
  }
}
