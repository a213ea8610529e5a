import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { markPhoneShell } from "../../kit/phoneShell";
import { resultJson, runJson } from "../ghostFixtures";
import { readRun } from "../ghostRecords";
import { GhostResultView } from "./GhostResultView";

// The charts draw on a canvas the test page has not: their library is replaced by inert series.
vi.mock("lightweight-charts", () => {
  const series = { setData: vi.fn(), applyOptions: vi.fn(), createPriceLine: vi.fn() };
  const chart = {
    addSeries: () => series,
    timeScale: () => ({ fitContent: vi.fn(), setVisibleLogicalRange: vi.fn() }),
    remove: vi.fn(),
  };
  return {
    createChart: () => chart,
    createSeriesMarkers: vi.fn(),
    LineSeries: {},
    CandlestickSeries: {},
    LineStyle: { Dashed: 2 },
  };
});

vi.mock("../ghostCalls", () => ({ readGhostChart: () => new Promise(() => {}) }));

function shown(overrides: Record<string, unknown> = {}) {
  const run = readRun(runJson({ result: resultJson(overrides) }));
  if (!run.result) throw new Error("no result");
  return render(<GhostResultView run={run} result={run.result} />);
}

describe("the ghost result", () => {
  afterEach(cleanup);

  it("numbers trades from 1 and shows an excluded market's trade as not replayed", () => {
    shown();
    const rows = screen.getAllByRole("row").slice(1);
    expect(within(rows[0] as HTMLElement).getAllByRole("cell")[0]?.textContent).toBe("1");
    expect(within(rows[1] as HTMLElement).getByText("exclu")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Voir le trade 1 sur le graphique" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Voir le trade 2 sur le graphique" })).toBeNull();
  });

  it("splits the gap in two parts, or reads 'copie moins trader' without them", () => {
    const { unmount } = shown();
    expect(
      screen.getByText(/^réglages \u22121,5\spoint · exécution \u22122,0\spoints$/u),
    ).toBeTruthy();
    unmount();
    shown({ gapParts: null });
    expect(screen.getByText("copie moins trader")).toBeTruthy();
    expect(screen.queryByText("Réglages de la copie")).toBeNull();
  });

  it("shows one liquidation of an older run with its UTC date", () => {
    const { liquidations: _, ...copy } = resultJson().copy as Record<string, unknown>;
    shown({
      copy: {
        ...copy,
        liquidation: {
          at: Date.UTC(2026, 10, 2, 14, 0),
          equityBefore: 900,
          equityAfter: 40,
          markets: ["BTC"],
        },
      },
    });
    expect(screen.getByText("Liquidation de la copie")).toBeTruthy();
    expect(screen.getByText("02/11/2026 14:00 UTC")).toBeTruthy();
  });

  it("takes the phone's order: costs first, the trades as rows, the notes folded, each help behind its button", () => {
    const unmark = markPhoneShell();
    try {
      shown();
      const headings = screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent ?? "");
      expect(headings.indexOf("Coût de copie · par mois")).toBeLessThan(
        headings.indexOf("L'écart en détail"),
      );
      expect(screen.getByText("Explication : L'écart en détail")).toBeTruthy();
      expect(screen.getByText("À savoir sur ces chiffres (1)")).toBeTruthy();
      expect(screen.getByText("▲ BTC · long #1")).toBeTruthy();
      expect(
        screen.getByText("Exclu : ce marché a été exclu de la copie, il n'a pas été rejoué."),
      ).toBeTruthy();
      expect(screen.queryByRole("table")).toBeNull();
    } finally {
      unmark();
    }
  });
});
