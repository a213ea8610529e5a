import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  checkPlan,
  commitFile,
  readDocument,
  readFiles,
  readImports,
  rereadFile,
  undoImport,
  uploadImportFile,
} from "../../src/journal/imports/importCalls";
import { startingPlan } from "../../src/journal/imports/importPlan";
import { createStarters, readJournal } from "../../src/journal/journalCalls";
import { signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("journal-import", "seeded");
});

const csv =
  "Date;Actif;Sens;Entrée;Stop;Sortie\n05/03/2026 14:30;BTC;Achat;100;95;110\n06/03/2026;ETH;plat;1;1;1\n";

describe("the file import against the engine", () => {
  it("decodes every answer from the upload to the undo", async () => {
    await createStarters(client, ["trade"]);
    const overview = await readJournal(client);
    expect((await readFiles(client)).limits.maxRows).toBe(50000);
    const file = await uploadImportFile(client, new Blob([csv]), "courtier.csv");
    expect(file.suggested?.source).toBe("code");
    const plan = startingPlan(file, overview.templates, "Europe/Paris", true);
    if (!plan) throw new Error("no plan");
    const shown = await rereadFile(client, file.id, { templateId: plan.templateId });
    expect(shown.targets.length).toBeGreaterThan(0);
    const checked = await checkPlan(client, file.id, plan, 1);
    expect(checked.check?.ready).toBe(1);
    expect(checked.check?.entries[0]?.computed?.r).toBe(2);
    expect(checked.revision).toBe(1);
    const done = await commitFile(client, file.id, 1);
    expect(done.created).toBe(1);
    expect((await readImports(client))[0]?.undoable).toBe(true);
    expect((await undoImport(client, done.import.id)).undone).toBe(true);

    const text = await uploadImportFile(
      client,
      new Blob(["Actif\tSens\nBTC\tlong\n"]),
      "notes.txt",
    );
    expect(text.document?.read).toBe(false);
    const read = await readDocument(client, text.id);
    expect(read.document?.model).toBe("tavro-sim-1");
    expect(read.rows).toBe(1);
  });
});
