import { describe, expect, it } from "vitest";
import { overviewJson } from "../journalFixtures";
import { readOverview } from "../journalRecords";
import { draftsMessage } from "./importDrafts";
import { fileJson, limitsJson } from "./importFixtures";
import {
  blankedLine,
  checkCountLine,
  columnLabel,
  costText,
  doneLine,
  limitsLine,
  mapsSomething,
  refusedBeforeSending,
  startingPlan,
} from "./importPlan";
import { readImportFile, readPlan } from "./importRecords";

const templates = readOverview(overviewJson()).templates;

describe("the starting plan", () => {
  it("takes the suggestion for its template, the device's zone and automatic reading", () => {
    const plan = startingPlan(readImportFile(fileJson()), templates, "Europe/Paris", true);
    expect(plan).toMatchObject({
      templateId: "jt_0000000000000001",
      mapping: { f00000001: { column: 1, transform: null } },
      eventColumn: 0,
      tagsColumn: null,
      dateOrder: "auto",
      decimal: "auto",
      timeZone: "Europe/Paris",
    });
  });

  it("keeps the service's plan on the first opening only, and a journal export's zone", () => {
    const kept = {
      templateId: "jt_0000000000000001",
      sheet: 0,
      headerRow: 2,
      mapping: {},
      eventColumn: null,
      tagsColumn: 1,
      dateOrder: "dmy",
      decimal: "comma",
      timeZone: "Asia/Tokyo",
      status: "draft",
    };
    const file = readImportFile(fileJson({ plan: kept, export: { timeZone: "America/New_York" } }));
    expect(startingPlan(file, templates, "UTC", true)).toEqual(readPlan(kept));
    const again = startingPlan(file, templates, "UTC", false, {
      dateOrder: "mdy",
      decimal: "point",
    });
    expect(again).toMatchObject({
      headerRow: 1,
      timeZone: "America/New_York",
      dateOrder: "mdy",
      decimal: "point",
    });
  });

  it("drops a suggestion made for another template", () => {
    const file = readImportFile(
      fileJson({ suggested: { ...fileJson().suggested, templateId: "jt_other" } }),
    );
    const plan = startingPlan(file, templates, "UTC", true);
    expect(plan?.templateId).toBe("jt_0000000000000001");
    expect(plan?.mapping).toEqual({});
    expect(plan?.eventColumn).toBeNull();
  });

  it("is none without a usable template", () => {
    expect(startingPlan(readImportFile(fileJson()), [], "UTC", true)).toBeNull();
  });

  it.each([
    [{}, null, false],
    [{ f1: { column: 0, transform: null } }, null, true],
    [{}, 3, true],
  ])("asks a check only when something is mapped (%o, tags %s)", (mapping, tagsColumn, asked) => {
    const plan = startingPlan(readImportFile(fileJson()), templates, "UTC", true);
    if (!plan) throw new Error("no plan");
    expect(mapsSomething({ ...plan, mapping, tagsColumn })).toBe(asked);
  });
});

describe("the panel's words", () => {
  const columns = readImportFile(fileJson()).columns;
  it.each([
    [() => columnLabel(columns, 1), "B · Actif"],
    [
      () => columnLabel([{ index: 0, letter: "A", header: "Colonne 1", samples: [] }], 0),
      "Colonne 1",
    ],
    [() => columnLabel(columns, 7), "Colonne 8"],
    [
      () => limitsLine({ ...limitsJson(), maxFileBytes: 10 * 1048576 }),
      "10\u00a0Mo et 50\u202f000 lignes au plus ; un PDF de 20 pages au plus ; un fichier envoyé attend 48 heures d'être importé.",
    ],
    [() => costText(0.0004), "< 0,001\u00a0$"],
    [() => costText(0), "0,000\u00a0$"],
    [
      () => checkCountLine({ rows: 4, ready: 1, skipped: 3 }),
      "4 lignes · 1 prête · 3 sautées, avec un problème",
    ],
    [() => checkCountLine({ rows: 2, ready: 2, skipped: 0 }), "2 lignes · 2 prêtes"],
    [
      () => blankedLine(1),
      "1 valeur absente du texte du document est restée vide : complète-les à la main si besoin.",
    ],
    [
      () => doneLine(2, 1, "t.csv", "05/03/2026"),
      "2 entrées importées en brouillon depuis « t.csv » ; 1 ligne sautée, avec un problème. Import du 05/03/2026.",
    ],
    [
      () => draftsMessage(0, 0),
      "Aucun brouillon à enregistrer : ils le sont déjà, ou ils ont quitté le journal.",
    ],
    [
      () => draftsMessage(3, 2),
      "3 brouillons enregistrés ; 2 restent en brouillon, un champ obligatoire y manque. L'import ne s'annule plus en un clic ; l'enregistrement s'annule depuis l'historique.",
    ],
  ])("%#", (make, expected) => {
    expect(make()).toBe(expected);
  });

  it("refuses a file above the limit before sending, and sends one of exactly the limit", () => {
    const limits = { ...limitsJson(), documents: null };
    expect(refusedBeforeSending({ name: "a.csv", size: 1000 }, limits)).toBeNull();
    expect(refusedBeforeSending({ name: "a.csv", size: 1001 }, limits)).toBe(
      "a.csv : 1\u202f001\u00a0o, au-delà de 1\u202f000\u00a0o par fichier.",
    );
  });
});
