import { describe, expect, it } from "vitest";
import { revealedParts } from "./FicheCard";
import { filtersChip, sortChip } from "./TrendingPhone";
import { indicators, row } from "./traderFixtures";
import type { TrendingList } from "./traderRecords";
import { trendingCell } from "./trendingCells";
import { arrivals, DEFAULT_FILTERS, DEFAULT_SORT, partition } from "./trendingList";
import {
  countLine,
  previousRows,
  progressionCell,
  rankOrderLine,
  rowsLeftLine,
  runningNote,
} from "./trendingTexts";

const RANKING = "classement 30 jours d'Hyperliquid";
const REF = "la capture du 14/12";

function list(change: Partial<TrendingList> = {}): TrendingList {
  return {
    source: "hyperliquid",
    sourceLabel: "Hyperliquid",
    period: 30,
    capture: null,
    captureState: { state: "idle", error: null, days: [] },
    progression: {
      available: false,
      referenceDay: null,
      availableFrom: null,
      rankingAvailable: true,
      message: "",
    },
    pool: { size: 100, max: 1000, step: 100, description: "", order: "rank" },
    job: {
      state: "idle",
      period: null,
      queued: [],
      total: 0,
      done: 0,
      failed: 0,
      current: null,
      startedAt: null,
      etaMs: null,
    },
    analysis: null,
    copyWallet: null,
    rows: [],
    disclaimer: "",
    ...change,
  };
}

describe("progression cell", () => {
  it.each([
    [
      { progression: 3, previousRank: 8 },
      "▲ +3 places",
      `Rang 5 du ${RANKING}, contre 8 dans ${REF}.`,
    ],
    [
      { progression: -1, previousRank: 4 },
      "▼ −1 place",
      `Rang 5 du ${RANKING}, contre 4 dans ${REF}.`,
    ],
    [{ progression: 0, previousRank: null }, "= même rang", `Rang 5 du ${RANKING}.`],
    [
      { progression: null },
      "—",
      `Progression pas encore mesurable : la liste suit le rang du ${RANKING}.`,
    ],
    [
      { newEntry: true },
      "nouveau",
      `Absent du classement dans ${REF} : pas de progression à mesurer. Rang 5 aujourd'hui.`,
    ],
  ])("%o", (change, text, help) => {
    expect(progressionCell(row(5, change), RANKING, REF)).toEqual({ text, help });
  });
});

describe("list lines", () => {
  it("counts rows kept at an older analysis and says the reference day on the phone", () => {
    const rows = [
      row(1, {
        analysis: {
          status: "ok",
          error: null,
          analyzedAt: 5,
          indicators: indicators(),
          alerts: [],
        },
      }),
      row(2),
      row(3, {}, null),
      row(4, {
        analysis: {
          status: "failed",
          error: "illisible",
          analyzedAt: 50,
          indicators: null,
          alerts: [],
        },
      }),
    ];
    const l = list({
      rows,
      analysis: { startedAt: 10, captureDay: "2026-12-20", completedAt: null },
    });
    expect(previousRows(l)).toBe(2);
    const parts = partition(rows, { ...DEFAULT_FILTERS, historyEnabled: false }, DEFAULT_SORT);
    expect(countLine(parts, previousRows(l), null)).toBe(
      "2 traders affichés sur 2 analysés · 1 analyse impossible · 1 en attente d'analyse · 2 encore aux chiffres d'une analyse précédente",
    );
    expect(countLine(parts, 0, "2020-12-14")).toMatch(/ · depuis le 14\/12\/2020$/);
  });

  it("tells the public-rank order, waiting for a day still ahead", () => {
    const p = list().progression;
    expect(
      rankOrderLine(list({ progression: { ...p, availableFrom: "2026-12-28" } }), "2026-12-21"),
    ).toMatch(/^En attendant le 28\/12(\/2026)? : ordre du rang public$/);
    expect(
      rankOrderLine(list({ progression: { ...p, availableFrom: "2026-12-20" } }), "2026-12-21"),
    ).toBe("Ordre du rang public");
    expect(
      rankOrderLine(list({ progression: { ...p, available: true } }), "2026-12-21"),
    ).toBeNull();
  });

  it("words the rows left with their agreement", () => {
    expect(rowsLeftLine(0, 40, 100, 1, 1)).toMatch(
      / : 40 \/ 100 traders analysés, 1 échec · 1 trader reste à analyser\.$/,
    );
    expect(rowsLeftLine(0, 40, 100, 0, 60)).toMatch(/analysés · 60 traders restent à analyser\.$/);
  });

  it("notes what the running job means for this period", () => {
    const running = { ...list().job, state: "running" as const, period: 90 as const };
    expect(runningNote(list({ job: { ...running, queued: [30] } }))).toBe(
      "Il analyse une période à la fois. Les traders de cette période (30 jours) suivront dès qu'il aura fini.",
    );
    expect(runningNote(list({ job: running }))).toBe(
      "Il analyse une période à la fois. Cette période n'a pas encore été analysée.",
    );
    const started = { startedAt: 10, captureDay: "2026-12-20", completedAt: null };
    expect(runningNote(list({ job: running, analysis: started, rows: [row(1, {}, null)] }))).toBe(
      "Il analyse une période à la fois. 1 trader de cette période attend leur analyse.",
    );
    const here = { ...running, period: 30 as const };
    expect(runningNote(list({ job: here, analysis: started, rows: [row(1), row(2)] }))).toMatch(
      /: en attendant leur tour, 2 traders gardent les chiffres d'une analyse précédente, datés dans la liste\.$/,
    );
    expect(runningNote(list())).toBeNull();
  });
});

describe("entry effect", () => {
  it("marks only the rows whose analysis changed between two reads", () => {
    const before = [row(1, {}, null), row(2), row(3)];
    const after = [
      row(1),
      row(2),
      row(3, {
        analysis: {
          status: "ok",
          error: null,
          analyzedAt: 9,
          indicators: indicators(),
          alerts: [],
        },
      }),
      row(4),
    ];
    expect([...arrivals(before, after)].sort()).toEqual([row(1).address, row(3).address]);
    expect(arrivals(null, after).size).toBe(0);
  });
});

describe("phone cell", () => {
  const ctx = {
    view: "performance" as const,
    current: null,
    listStartedAt: null,
    ranking: RANKING,
    reference: REF,
  };
  it("shows the sort's figure and two context facts without the sort's own", () => {
    const c = trendingCell(row(1), { key: "drawdown", direction: "desc" }, ctx);
    expect(c.main?.label).toBe("Drawdown max");
    expect(c.facts.map((f) => f.label)).toEqual(["Régularité", "Levier moyen"]);
    const copy = trendingCell(
      row(1),
      { key: "copiable", direction: "desc" },
      { ...ctx, view: "copy" },
    );
    expect(copy.facts.map((f) => f.label)).toEqual(["Coût de copie", "Au-dessus de ton levier"]);
    expect(copy.note).toBe("Analysé avant ces mesures : « Réanalyser les traders » les calcule.");
  });
  it.each([
    [
      row(1, {
        analysis: {
          status: "failed",
          error: "trop d'exécutions",
          analyzedAt: 1,
          indicators: null,
          alerts: [],
        },
      }),
      null,
      "Analyse impossible : trop d'exécutions",
    ],
    [row(1, {}, null), row(1).address, "analyse en cours…"],
    [row(1, {}, null), null, "en attente d'analyse"],
  ])("notes a row without figures", (r, current, note) => {
    const c = trendingCell(r, { key: "regularity", direction: "desc" }, { ...ctx, current });
    expect(c.note).toBe(note);
    expect(c.main).toBeNull();
  });
  it("dates a row kept at an older analysis", () => {
    const c = trendingCell(row(1), DEFAULT_SORT, { ...ctx, listStartedAt: 100 });
    expect(c.note).toMatch(/^chiffres du \d\d\/\d\d\/\d{4}$/);
  });
});

describe("fiche reveal", () => {
  it("fills the parts in reading order", () => {
    expect(revealedParts(["abc", "de", "fgh"], 4)).toEqual(["abc", "d", ""]);
    expect(revealedParts(["abc", "de"], 0)).toEqual(["", ""]);
    expect(revealedParts(["abc", "de"], 99)).toEqual(["abc", "de"]);
  });
});

describe("phone chips", () => {
  it("counts the active filters and words the sort", () => {
    expect(filtersChip({ ...DEFAULT_FILTERS, historyEnabled: false })).toBe("Filtres : aucun");
    expect(filtersChip(DEFAULT_FILTERS)).toBe("Filtres : 1 actif");
    expect(filtersChip({ ...DEFAULT_FILTERS, maxDrawdownPct: 30, minCopiablePct: 50 })).toBe(
      "Filtres : 3 actifs",
    );
    expect(sortChip({ key: "copyCost", direction: "asc" })).toBe(
      "Trier : Coût de copie, les coûts de copie les plus faibles d'abord",
    );
  });
});
