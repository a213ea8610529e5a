import { beforeAll, describe, expect, it } from "vitest";
import type { ApiClient } from "../../src/foundation/apiClient";
import {
  createStarters,
  queryJournal,
  readJournal,
  readJournalSettings,
} from "../../src/journal/journalCalls";
import {
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  DEFAULT_VIEW,
  readListedEntry,
} from "../../src/journal/journalRecords";
import { failure, signedInClient } from "./engine";

let client: ApiClient;

beforeAll(async () => {
  client = await signedInClient("journal", "seeded");
});

const request = (view = DEFAULT_VIEW) => ({
  view,
  filters: DEFAULT_FILTERS,
  sort: DEFAULT_SORT,
  offset: 0,
  limit: 100,
  timeZone: "Europe/Paris",
});

describe("the journal against the engine", () => {
  it("decodes the overview before and after the starters, and every view's answer", async () => {
    expect((await readJournal(client)).empty).toBe(true);
    const made = await createStarters(client, ["trade", "weekly_review", "idea"]);
    expect(made.templates.map((t) => t.starter)).toEqual(["trade", "weekly_review", "idea"]);
    const overview = await readJournal(client);
    const trade = overview.templates[0];
    const fields = new Map(trade?.latest?.fields.map((f) => [f.label, f.id]));
    const entry = await client.sendJson("POST", "/api/journal/entries", {
      templateId: trade?.id,
      templateVersion: 1,
      eventMs: Date.UTC(2024, 2, 5, 13, 30),
      values: {
        [fields.get("Actif") ?? ""]: "BTC",
        [fields.get("Sens") ?? ""]: "long",
        [fields.get("Prix d'entrée") ?? ""]: 100,
        [fields.get("Stop") ?? ""]: 95,
        [fields.get("Prix de sortie") ?? ""]: 110,
      },
      tags: ["plan"],
      status: "saved",
      attachments: [],
      links: { strategy: null },
    });
    const chronology = await queryJournal(client, request());
    expect(chronology.entries[0]?.computed.r).toBe(2);
    expect(chronology.entries[0]?.dayKey).toBe("2024-03-05");
    expect(chronology.summary.withR).toBe(1);
    const calendar = await queryJournal(
      client,
      request({
        ...DEFAULT_VIEW,
        kind: "calendar",
        calendar: { mode: "month", anchorMs: Date.UTC(2024, 2, 15) },
      }),
    );
    expect(calendar.days).toHaveLength(31);
    const category = await queryJournal(
      client,
      request({
        ...DEFAULT_VIEW,
        kind: "category",
        categoryId: overview.categories[0]?.id ?? null,
      }),
    );
    expect(category.groups?.at(-1)?.valueId).toBeNull();
    const detail = await client.getJson(
      `/api/journal/entries/${(entry as { id: string }).id}?timeZone=UTC`,
    );
    expect(readListedEntry((detail as { entry: unknown }).entry).title).toBe("BTC · Achat");
    expect((await readJournalSettings(client)).autoEntries.disabledStrategies).toEqual([]);
  });

  it("refuses an unknown time zone field by field", async () => {
    const refused = await failure(queryJournal(client, { ...request(), timeZone: "Mars/Olympus" }));
    expect(refused.status).toBe(422);
    expect(JSON.stringify(refused.body)).toContain('"path":"timeZone"');
  });
});
