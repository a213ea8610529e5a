import { describe, expect, it } from "vitest";
import { statusBody } from "./archiveFixture";
import { type Job, readArchiveStatus, readPastFills } from "./archiveReaders";
import {
  bytesText,
  ceilingBytes,
  ceilingEstimate,
  ceilingFieldText,
  checkLines,
  checkVerdict,
  defaultMonth,
  fetchQuestion,
  jobLine,
  offsetText,
  planLines,
} from "./archiveTexts";

const NB = "\u00a0";

function withoutChecks(): Record<string, unknown> {
  const { checks: _, ...rest } = statusBody();
  return rest;
}

describe("the archive's status reader", () => {
  it("reads the engine's answer whole", () => {
    const s = readArchiveStatus(statusBody());
    expect(s.plans[0]?.firstFile?.size).toBe(150_000);
    expect(s.samples[0]?.coins[0]).toEqual(["BTC", 120]);
    expect(s.keys).toEqual({ state: "configured", source: null });
  });

  it.each([
    ["a non-object", null, "objet attendu pour l'archive"],
    [
      "a fractional size",
      statusBody({ disk: { rawBytes: 1.5, storeBytes: 0 } }),
      "nombre entier attendu",
    ],
    [
      "an unknown key state",
      statusBody({ keys: { state: "lost", source: null } }),
      "état des clés inconnu : lost",
    ],
    [
      "an unknown job step",
      statusBody({ job: { ...job(), kind: "copy" } }),
      "étape inconnu : copy",
    ],
    ["a missing member", withoutChecks(), "champ « checks » manquant"],
  ])("refuses %s", (_, body, reason) => {
    expect(() => readArchiveStatus(body)).toThrow(reason);
  });

  it("reads the past-fills status", () => {
    const p = readPastFills({
      key: "configured",
      keySource: null,
      day: "2026-05-03",
      used: 0,
      daily: 200000,
      month: "2026-05",
      monthUsed: 0,
      monthly: 3000000,
      perTrader: 50000,
      firstMs: 1767225600000,
    });
    expect(p.perTrader).toBe(50000);
  });
});

function job(extra: Partial<Job> = {}): Job {
  return {
    kind: "fetch",
    month: "2026-04",
    state: "running",
    phase: "download",
    done: 12,
    total: 718,
    bytesDone: 1_800_000,
    bytesTotal: 120_000_000,
    transferred: 1_650_000,
    capBytes: 130_000_000,
    startedAtMs: 1_777_766_400_000,
    updatedAtMs: 1_777_766_400_000,
    finishedAtMs: null,
    error: null,
    interrupted: false,
    ...extra,
  };
}

describe("the archive's wording", () => {
  it.each([
    [999, `999${NB}o`],
    [1000, `1${NB}ko`],
    [1_500_000, `1,5${NB}Mo`],
    [1_000_000_000, `1,00${NB}Go`],
    [2_345_000_000, `2,35${NB}Go`],
  ])("writes %d bytes as %s", (bytes, shown) => {
    expect(bytesText(bytes)).toBe(shown);
  });

  it("prefills the ceiling with what is left plus 5 %, at least 0.01 Go", () => {
    expect(ceilingEstimate(119_850_000)).toBe(0.13);
    expect(ceilingEstimate(0)).toBe(0.01);
    expect(ceilingFieldText(0.13)).toBe("0,13");
  });

  it.each([
    ["0,13", 130_000_000],
    ["1.5", 1_500_000_000],
    ["0", null],
    ["0,0000000001", null],
    ["abc", null],
    ["-1", null],
  ])("reads the ceiling %s as %s bytes", (typed, bytes) => {
    expect(ceilingBytes(typed)).toBe(bytes);
  });

  it("asks before a fetch with the cost of what the ceiling allows", () => {
    const s = readArchiveStatus(statusBody());
    const plan = s.plans[0];
    if (!plan) throw new Error("plan");
    expect(fetchQuestion("2026-04", 50_000_000, plan, s)).toBe(
      `Lire avril 2026 : jusqu'à 50${NB}Mo transférés depuis AWS, environ 0,01${NB}$ hors de l'offre gratuite. La lecture s'arrête avant de dépasser ce plafond.`,
    );
  });

  it("lists the absent hours, unless every hour is absent", () => {
    const s = readArchiveStatus(statusBody());
    const plan = s.plans[0];
    if (!plan) throw new Error("plan");
    const lines = planLines(plan, s);
    expect(lines[0]).toBe(
      `718 fichiers pour 720 heures · 2 heures absentes de l'archive · 120${NB}Mo`,
    );
    expect(lines[2]).toBe(`Absentes : 01/04 à 4${NB}h, 04/04 à 18${NB}h…`);
    const allMissing = { ...plan, files: 0, missingCount: 720, missing: [0, 1, 2, 3, 4] };
    expect(planLines(allMissing, s).some((l) => l.startsWith("Absentes"))).toBe(false);
  });

  it("reads an offset of exactly one hour as a shift of the folders", () => {
    expect(offsetText(0)).toBe("Les heures des dossiers sont en UTC.");
    expect(offsetText(3_599_999)).toBe("Les heures des dossiers sont en UTC.");
    expect(offsetText(3_600_000)).toBe(
      `Le premier bloc est à 1,0${NB}h du début de l'heure du dossier.`,
    );
  });

  it("says a check with nothing compared has nothing to compare", () => {
    const c = {
      month: "2026-04",
      checkedAtMs: 1_777_766_400_000,
      compared: 0,
      skipped: 3,
      matched: 0,
      onlyArchive: 0,
      onlyApi: 0,
    };
    expect(checkVerdict(c)).toBe("Rien à comparer");
    expect(checkVerdict({ ...c, compared: 4, matched: 10 })).toBe("Concordant");
    expect(checkVerdict({ ...c, compared: 4, matched: 10, onlyApi: 1 })).toBe("Écarts");
    expect(checkLines(c)[1]).toBe(
      "3 wallets laissés de côté : l'API ne publie plus tout leur mois.",
    );
  });

  it("writes the job line for a running, an interrupted and a stopped fetch", () => {
    expect(jobLine(job())).toBe(
      `Téléchargement et rangement · avril 2026 · 12 / 718 · 1,7${NB}Mo transférés sur 130${NB}Mo permis`,
    );
    expect(jobLine(job({ interrupted: true }))).toBe(
      "Téléchargement et rangement · avril 2026 : interrompue (le moteur a redémarré).",
    );
    expect(jobLine(job({ state: "stopped", finishedAtMs: null, phase: "odd" }))).toBe(
      `odd · avril 2026 : arrêtée. 1,7${NB}Mo transférés.`,
    );
  });

  it("chooses the first complete month, else the first", () => {
    expect(defaultMonth(readArchiveStatus(statusBody()))).toBe("2026-04");
    const none = statusBody({
      catalogue: {
        listedAtMs: 1,
        months: [{ month: "2026-05", days: 2, daysInMonth: 31, complete: false }],
      },
    });
    expect(defaultMonth(readArchiveStatus(none))).toBe("2026-05");
  });
});
