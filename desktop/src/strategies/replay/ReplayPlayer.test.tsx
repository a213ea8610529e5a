import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { forwardRef, useImperativeHandle } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../foundation/apiError";
import { readReplayJournal } from "../backtests/replayRecords";
import { replayJson, replayTradeJson } from "../strategyFixtures";
import { ReplayPlayer } from "./ReplayPlayer";
import { failureTitle } from "./ReplayView";

// The chart library draws on a canvas that the test page does not have; the player's rules are
// what these tests read.
vi.mock("./ReplayChart", () => ({
  ReplayChart: forwardRef(function FakeChart(_props, ref) {
    useImperativeHandle(ref, () => ({
      show: () => undefined,
      visibleWidth: () => 150,
      setInteractive: () => undefined,
      reveal: () => undefined,
    }));
    return <div />;
  }),
}));

afterEach(cleanup);

const folded = (text: string | null) => (text ?? "").replace(/[\u00a0\u202f]/g, " ");
const candles = (n: number) => {
  const column = (f: (i: number) => number) => Array.from({ length: n }, (_, i) => f(i));
  return {
    t: column((i) => i * 3_600_000),
    o: column((i) => 100 + i),
    h: column((i) => 101 + i),
    l: column((i) => 99 + i),
    c: column((i) => 100 + i),
  };
};

function player(
  journal: Record<string, unknown>,
  trade: number | null,
  explain = vi.fn(async () => ({ text: "Un commentaire.", model: "tavro-sim-1", costUsd: 0 })),
) {
  render(
    <ReplayPlayer
      journal={readReplayJournal(journal)}
      trade={trade}
      active
      aiModel="tavro-sim-1"
      explain={explain}
    />,
  );
  return explain;
}

const counter = () => document.querySelector(".replay-counter")?.textContent;

describe("replay player", () => {
  it("shows a replay without trades with zero trades and no rate", async () => {
    player(replayJson({ candles: candles(5), drawdownPct: [0, 0, 0, 0, 0], trades: [] }), null);
    expect(screen.getByText("Aucun trade sur cette période.")).toBeTruthy();
    expect(folded(document.querySelector(".replay-stats summary")?.textContent ?? null)).toBe(
      "0 trade · – · 0,0 R",
    );
    expect(screen.getByRole("button", { name: /Lancer le replay/ })).toBeTruthy();
  });

  it("steps with the arrow keys while paused and closes a trade that exits later", async () => {
    const journal = replayJson({
      candles: candles(10),
      drawdownPct: Array(10).fill(0),
      trades: [replayTradeJson({ n: 1, entryIndex: 2, exitIndex: 5 })],
    });
    player(journal, 1);
    expect(screen.getByRole("heading", { name: "Trade n° 1" })).toBeTruthy();
    expect(counter()).toBe("6 / 10");
    await act(async () => {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    });
    fireEvent.keyDown(window, { key: "ArrowRight" });
    expect(counter()).toBe("7 / 10");
    expect(screen.getByRole("heading", { name: "Trade n° 1" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(counter()).toBe("5 / 10");
    expect(screen.queryByRole("heading", { name: "Trade n° 1" })).toBeNull();
  });

  it("explains a trade once at a time, and keeps a failure to retry", async () => {
    let fail = true;
    const explain = vi.fn(async () => {
      if (fail) throw new ApiError("Le modèle ne répond pas.", 503);
      return { text: "Un commentaire.", model: "tavro-sim-1", costUsd: 0.0004 };
    });
    player(replayJson({ candles: candles(3) }), 1, explain);
    const button = screen.getByRole("button", { name: "Expliquer ce trade" });
    await act(async () => {
      fireEvent.click(button);
    });
    expect(screen.getByRole("alert").textContent).toBe("Le modèle ne répond pas.");
    fail = false;
    await act(async () => {
      fireEvent.click(button);
    });
    expect(explain).toHaveBeenCalledTimes(2);
    expect(explain).toHaveBeenLastCalledWith(1);
    expect(
      folded(document.querySelector(".replay-explain__answer")?.textContent ?? null),
    ).toContain("tavro-sim-1 · < 0,001 $ · à partir des seuls chiffres de ce trade");
  });

  it("names each failure by its status", () => {
    expect(failureTitle(409)).toBe("Ce backtest ne se rejoue plus à l'identique");
    expect(failureTitle(422)).toBe("Ce backtest est trop long pour le replay");
    expect(failureTitle(null)).toBe("Le replay n'a pas pu être préparé");
  });
});
