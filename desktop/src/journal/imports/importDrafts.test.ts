import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../foundation/apiError";
import { saveImportDrafts } from "./importDrafts";

const history = (
  records: { action: string; kind: string; id: string; batchId: string | null }[],
) => ({
  history: records.map((r) => ({
    action: r.action,
    target: { kind: r.kind, id: r.id },
    batchId: r.batchId,
  })),
});

function client(saveAnswers: (ids: string[]) => unknown) {
  return {
    getJson: vi.fn(async (path: string) => {
      if (path.includes("target="))
        return history([{ action: "import", kind: "import", id: "ji_1", batchId: "jb_1" }]);
      return history([
        ...["je_1", "je_2", "je_3", "je_4", "je_5"].map((id) => ({
          action: "create",
          kind: "entry",
          id,
          batchId: "jb_1",
        })),
        { action: "import", kind: "import", id: "ji_1", batchId: "jb_1" },
      ]);
    }),
    sendJson: vi.fn(async (_m: string, _p: string, body: { entryIds: string[] }) =>
      saveAnswers(body.entryIds),
    ),
  };
}

describe("saving an import's drafts", () => {
  it("saves the complete ones and says how many stay drafts", async () => {
    const c = client((ids) => {
      if (ids.length === 5)
        throw new ApiError("Ces brouillons ne peuvent pas être enregistrés.", 422, {
          issues: [
            { path: "entryIds.1", message: "Un champ obligatoire manque : Setup." },
            { path: "entryIds.3", message: "Un champ obligatoire manque : Setup." },
          ],
        });
      return { saved: ids.length, historyBatchId: "jb_2" };
    });
    expect(await saveImportDrafts(c, "ji_1")).toBe(
      "3 brouillons enregistrés ; 2 restent en brouillon, un champ obligatoire y manque. L'import ne s'annule plus en un clic ; l'enregistrement s'annule depuis l'historique.",
    );
    expect(c.sendJson).toHaveBeenLastCalledWith("POST", "/api/journal/entries/save", {
      entryIds: ["je_1", "je_3", "je_5"],
    });
    expect(c.getJson).toHaveBeenCalledWith("/api/journal/history?target=import%3Aji_1");
  });

  it("does not count entries gone from the journal as incomplete, and lets another failure stand", async () => {
    const gone = client((ids) => {
      if (ids.length === 5)
        throw new ApiError("Refusé.", 422, {
          issues: [{ path: "entryIds.0", message: "Cette entrée n'existe pas." }],
        });
      return { saved: ids.length, historyBatchId: null };
    });
    expect(await saveImportDrafts(gone, "ji_1")).toMatch(/^4 brouillons enregistrés\. /);
    const down = client(() => {
      throw new ApiError("Le serveur de Tavro ne répond pas.", null);
    });
    await expect(saveImportDrafts(down, "ji_1")).rejects.toThrow(
      "Le serveur de Tavro ne répond pas.",
    );
  });
});
