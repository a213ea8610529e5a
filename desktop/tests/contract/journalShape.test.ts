import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  computeEntry,
  createEntry,
  readEntryDetail,
  readTrash,
  uploadCapture,
} from "../../src/journal/editor/entryCalls";
import { readJournal, trashEntry } from "../../src/journal/journalCalls";
import {
  addCategoryValue,
  archiveTemplate,
  createCategory,
  createTemplate,
  mergeCategoryValues,
  readHistory,
  readTemplateDetail,
  saveTemplateVersion,
  undoHistory,
} from "../../src/journal/templates/shapeCalls";
import { failure, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("journal-shape", "empty");
});

// A 1 × 1 PNG.
const png = Uint8Array.from(
  atob(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4/58BAAT/Af9jgNErAAAAAElFTkSuQmCC",
  ),
  (c) => c.charCodeAt(0),
);

describe("the journal's shaping against the engine", () => {
  it("decodes templates, categories, merges, entries, the trash and undo", async () => {
    const category = await createCategory(client, "Setup", [
      { label: "Cassure", color: "sun" },
      { label: "Retest", color: "ember" },
    ]);
    const draft = {
      name: "Scalp",
      fields: [
        {
          id: "f0000000a",
          label: "Actif",
          type: "text",
          role: "asset",
          required: false,
          archived: false,
          help: null,
          options: null,
          categoryId: null,
          formula: null,
        },
        {
          id: "f0000000b",
          label: "Setup",
          type: "choice",
          role: null,
          required: false,
          archived: false,
          help: null,
          options: null,
          categoryId: category.id,
          formula: null,
        },
        {
          id: "f0000000c",
          label: "Capture",
          type: "image",
          role: "screenshot",
          required: false,
          archived: false,
          help: null,
          options: null,
          categoryId: null,
          formula: null,
        },
      ],
      cardFields: ["f0000000a"],
      changeNote: null,
    };
    const made = await createTemplate(client, draft);
    expect(made.version.version).toBe(1);
    const again = await failure(saveTemplateVersion(client, made.template.id, draft));
    expect(again.status).toBe(409);
    expect(again.message.startsWith("Rien n'a changé")).toBe(true);
    const v2 = await saveTemplateVersion(client, made.template.id, {
      ...draft,
      fields: [...draft.fields].reverse(),
    });
    expect(v2.version.version).toBe(2);
    expect(
      (await readTemplateDetail(client, made.template.id)).versions.map((v) => v.version),
    ).toEqual([2, 1]);

    const [cassure, retest] = category.values;
    const shot = await uploadCapture(client, new Blob([png]), "graphique.jpg");
    expect(shot).toMatchObject({
      mediaType: "image/png",
      name: "graphique.png",
      width: 1,
      height: 1,
    });
    expect(
      (await computeEntry(client, { templateId: made.template.id, templateVersion: 2, values: {} }))
        .r,
    ).toBeNull();
    const id = await createEntry(client, {
      templateId: made.template.id,
      templateVersion: 2,
      eventMs: Date.UTC(2026, 0, 5, 9),
      values: { f0000000a: "ETH", f0000000b: cassure?.id ?? "", f0000000c: [shot.id] },
      tags: [],
      status: "saved",
      attachments: [],
      links: { strategy: null },
    });
    const merged = await mergeCategoryValues(
      client,
      category.id,
      cassure?.id ?? "",
      retest?.id ?? "",
    );
    expect(merged.entries).toBe(1);
    const batch = await readHistory(client, { batch: merged.historyBatchId });
    const undone = await undoHistory(client, batch[0]?.id ?? "");
    expect(undone.history.action).toBe("undo");
    const detail = await readEntryDetail(client, id, "Europe/Paris");
    expect(detail.entry.values.f0000000b).toBe(cassure?.id);
    expect(detail.history.map((h) => h.action)).toEqual(["create", "merge", "undo"]);

    await trashEntry(client, id);
    expect((await readTrash(client, "UTC")).map((t) => [t.entry.id, t.purgeAfterDays])).toEqual([
      [id, 30],
    ]);
    expect((await addCategoryValue(client, category.id, "Range", "sand")).values).toHaveLength(3);
    expect((await archiveTemplate(client, made.template.id, true)).archived).toBe(true);
    const overview = await readJournal(client);
    expect(overview.roles.find((r) => r.id === "side")?.types).toEqual(["choice"]);
    expect(overview.colors[0]).toBe("sun");
  });
});
