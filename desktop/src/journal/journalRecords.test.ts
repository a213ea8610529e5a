import { describe, expect, it } from "vitest";

// biome-ignore lint/suspicious/noExplicitAny: each case spoils one field of a free-form answer
type Answer = any;

import { listedEntryJson, overviewJson, queryResultJson } from "./journalFixtures";
import { readListedEntry, readOverview, readQueryResult, readSort } from "./journalRecords";

describe("journal records", () => {
  it("reads a whole overview", () => {
    const overview = readOverview(overviewJson());
    expect(overview.templates[0]?.latest?.fields[0]?.type).toBe("text");
    expect(overview.limits.trashDays).toBe(30);
  });

  it.each([
    [
      "an unknown field type",
      (o: Answer) => (o.templates[0].latest.fields[0].type = "video"),
      "type de champ inconnu",
    ],
    ["an unknown colour", (o: Answer) => (o.colors = ["sun", "pink"]), "couleur inconnu"],
    ["a missing limit", (o: Answer) => delete o.limits.maxTags, "champ « maxTags » manquant"],
    ["an unknown starter", (o: Answer) => (o.starters[0].id = "scalp"), "modèle de départ inconnu"],
  ])("refuses the whole overview for %s", (_name, spoil, reason) => {
    const body = overviewJson();
    spoil(body);
    expect(() => readOverview(body)).toThrow(`Réponse inattendue du moteur : ${reason}.`);
  });

  it.each([
    [
      "an object value that is no strategy link",
      { values: { f00000001: { a: 1 } } },
      "valeur de champ inconnue",
    ],
    ["an unknown source", { source: "email" }, "source d'entrée inconnu"],
    ["an unknown status", { status: "archived" }, "statut d'entrée inconnu"],
  ])("refuses an entry with %s", (_name, change, reason) => {
    expect(() => readListedEntry({ ...listedEntryJson(), ...change })).toThrow(reason);
  });

  it("refuses unknown sort keys and reads field keys", () => {
    expect(readSort({ key: "field:f0a1b2c3d", dir: "asc" }).key).toBe("field:f0a1b2c3d");
    expect(() => readSort({ key: "field:F0A1", dir: "asc" })).toThrow("clé de tri inconnue");
    expect(() => readSort({ key: "title", dir: "desc" })).toThrow("clé de tri inconnue");
  });

  it("gives no days without `days` and counts a missing withoutR as 0", () => {
    expect(readQueryResult(queryResultJson()).days).toBeNull();
    const withDays = {
      ...queryResultJson(),
      days: [{ day: "2024-03-05", entries: 1, trades: 1, totalR: 1.5 }],
    };
    expect(readQueryResult(withDays).days?.[0]?.withoutR).toBe(0);
  });
});
