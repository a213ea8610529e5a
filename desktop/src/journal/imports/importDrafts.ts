import type { ApiClient } from "../../foundation/apiClient";
import { ApiError } from "../../foundation/apiError";
import { field, isPlainObject, text } from "../../foundation/readers";
import { listOf, orNull } from "../../foundation/recordReaders";

// Saving the drafts of an import: the entries its history batch created, saved in one call,
// the incomplete ones (a required field missing) left as drafts and counted.

type Client = Pick<ApiClient, "getJson" | "sendJson">;

// An entry gone from the journal is not an incomplete one (the engine says the second).
const MISSING = ["Entrée introuvable.", "Cette entrée n'existe pas."];

interface BatchRecord {
  action: string;
  kind: string;
  id: string;
  batchId: string | null;
}

const readRecords = (body: unknown): BatchRecord[] =>
  listOf((r) => {
    const target = field(r, "target");
    return {
      action: text(field(r, "action")),
      kind: text(field(target, "kind")),
      id: text(field(target, "id")),
      batchId: orNull(text)(field(r, "batchId")),
    };
  })(field(body, "history"));

/** The created entries of an import, from its history batch. */
async function importedEntries(client: Client, importId: string): Promise<string[]> {
  const own = readRecords(
    await client.getJson(`/api/journal/history?target=${encodeURIComponent(`import:${importId}`)}`),
  );
  const batchId = own.find((r) => r.action === "import")?.batchId ?? null;
  if (batchId === null) return [];
  const batch = readRecords(
    await client.getJson(`/api/journal/history?batch=${encodeURIComponent(batchId)}`),
  );
  return batch.filter((r) => r.kind === "entry" && r.action === "create").map((r) => r.id);
}

/** The indexes named by `entryIds.N` issues, with their messages; null when there is none. */
function refusedIndexes(error: unknown): Map<number, string> | null {
  if (!(error instanceof ApiError) || error.status !== 422 || !isPlainObject(error.body))
    return null;
  const issues = error.body.issues;
  if (!Array.isArray(issues)) return null;
  const out = new Map<number, string>();
  for (const issue of issues) {
    if (!isPlainObject(issue) || typeof issue.path !== "string") continue;
    const m = /^entryIds\.(\d+)$/.exec(issue.path);
    if (m) out.set(Number(m[1]), typeof issue.message === "string" ? issue.message : "");
  }
  return out.size > 0 ? out : null;
}

/** The message of the save, built from how many were saved and how many stay incomplete. */
export function draftsMessage(saved: number, incomplete: number): string {
  if (saved === 0 && incomplete === 0)
    return "Aucun brouillon à enregistrer : ils le sont déjà, ou ils ont quitté le journal.";
  if (saved === 0 && incomplete === 1)
    return "Aucun brouillon enregistré : un champ obligatoire manque à celui-ci. Complète-les, ou rends ce champ facultatif dans le modèle.";
  if (saved === 0)
    return `Aucun brouillon enregistré : un champ obligatoire manque à chacun des ${incomplete}. Complète-les, ou rends ce champ facultatif dans le modèle.`;
  let line = saved === 1 ? "1 brouillon enregistré" : `${saved} brouillons enregistrés`;
  if (incomplete === 1) line += " ; 1 reste en brouillon, un champ obligatoire y manque";
  else if (incomplete > 1)
    line += ` ; ${incomplete} restent en brouillon, un champ obligatoire y manque`;
  return `${line}. L'import ne s'annule plus en un clic ; l'enregistrement s'annule depuis l'historique.`;
}

/** Saves the drafts of an import and says how it went; a failure that is not a refusal by entry throws. */
export async function saveImportDrafts(client: Client, importId: string): Promise<string> {
  let ids = await importedEntries(client, importId);
  if (ids.length === 0) return draftsMessage(0, 0);
  let incomplete = 0;
  for (let attempt = 0; ; attempt++) {
    try {
      const body = await client.sendJson("POST", "/api/journal/entries/save", { entryIds: ids });
      const saved = Number(field(body, "saved"));
      return draftsMessage(saved, incomplete);
    } catch (error) {
      const refused = attempt === 0 ? refusedIndexes(error) : null;
      if (!refused) throw error;
      for (const message of refused.values()) if (!MISSING.includes(message)) incomplete++;
      ids = ids.filter((_id, index) => !refused.has(index));
      if (ids.length === 0) return draftsMessage(0, incomplete);
    }
  }
}
