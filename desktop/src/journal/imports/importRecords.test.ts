import { describe, expect, it } from "vitest";
import { checkJson, commitJson, fileJson, limitsJson } from "./importFixtures";
import { readCommitResult, readFilesState, readImportFile } from "./importRecords";

// biome-ignore lint/suspicious/noExplicitAny: each case spoils one field of a free-form answer
type Answer = any;

describe("file import records", () => {
  it("reads a file answer with its check and its kept revision", () => {
    const file = readImportFile({ ...fileJson({ revision: 4 }), check: checkJson() });
    expect(file.columns[1]?.header).toBe("Actif");
    expect(file.suggested?.mapping.f00000001?.column).toBe(1);
    expect(file.revision).toBe(4);
    expect(file.check?.entries[0]?.computed?.r).toBe(2);
    expect(file.check?.problems[0]?.column).toBe("A");
    expect(readImportFile(fileJson()).check).toBeNull();
    expect(readCommitResult(commitJson()).import.undoable).toBe(true);
    expect(readFilesState({ files: [], limits: limitsJson() }).limits.documents?.maxPages).toBe(20);
  });

  it.each([
    ["an unknown file kind", (f: Answer) => (f.kind = "zip"), "type de fichier inconnu"],
    [
      "an unknown file source",
      (f: Answer) => (f.source.kind = "mail"),
      "source de fichier inconnu",
    ],
    [
      "an unknown mapping origin",
      (f: Answer) => (f.suggested.source = "guess"),
      "origine de correspondance inconnue",
    ],
    [
      "a plan not in draft",
      (f: Answer) =>
        (f.plan = {
          templateId: "t",
          sheet: 0,
          headerRow: 1,
          mapping: {},
          eventColumn: null,
          tagsColumn: null,
          dateOrder: "auto",
          decimal: "auto",
          timeZone: "UTC",
          status: "done",
        }),
      "statut d'import inconnu",
    ],
    [
      "an unknown date order",
      (f: Answer) =>
        (f.plan = {
          templateId: "t",
          sheet: 0,
          headerRow: 1,
          mapping: {},
          eventColumn: null,
          tagsColumn: null,
          dateOrder: "dym",
          decimal: "auto",
          timeZone: "UTC",
          status: "draft",
        }),
      "ordre des dates inconnu",
    ],
    [
      "an unknown document kind",
      (f: Answer) =>
        (f.document = {
          kind: "video",
          pages: null,
          read: false,
          checked: false,
          blanked: 0,
          more: false,
          note: "",
          model: "",
          costUsd: 0,
        }),
      "type de document inconnu",
    ],
    ["a missing revision", (f: Answer) => delete f.revision, "champ « revision » manquant"],
  ])("refuses the whole file answer for %s", (_name, spoil, reason) => {
    const body = fileJson();
    spoil(body);
    expect(() => readImportFile(body)).toThrow(`Réponse inattendue du moteur : ${reason}.`);
  });
});
