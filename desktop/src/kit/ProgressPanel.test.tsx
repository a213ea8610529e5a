import { act, cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  ProgressPanel,
  type ProgressPanelProps,
  progressShare,
  progressStatus,
} from "./ProgressPanel";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const base = { title: "Backtest" };

describe("ProgressPanel", () => {
  it.each([
    [{}, "Préparation"],
    [{ phase: "Chargement des bougies" }, "Chargement des bougies"],
    [{ waiting: "En file d'attente", phase: "Calcul" }, "En file d'attente"],
    [{ phase: "Calcul", done: 1200, total: 45000 }, "Calcul · 1\u202f200 / 45\u202f000"],
    [{ phase: "Calcul", step: "BTC-USD", done: 3, total: 10 }, "Calcul · BTC-USD · 3 / 10"],
    [{ done: 12 }, "Préparation · 12"],
    [{ step: "Lecture", done: 0, total: 0 }, "Préparation · Lecture"],
  ] as [Partial<ProgressPanelProps>, string][])("status for %o reads %s", (props, expected) => {
    expect(progressStatus({ ...base, ...props })).toBe(expected);
  });

  it.each([
    [{}, null],
    [{ share: 0.4, done: 1, total: 10 }, 0.4],
    [{ done: 5, total: 20 }, 0.25],
    [{ done: 30, total: 20 }, 1],
    [{ share: -0.2 }, 0],
  ] as [Partial<ProgressPanelProps>, number | null][])("share for %o is %s", (props, expected) => {
    expect(progressShare({ ...base, ...props })).toBe(expected);
  });

  it("marks each phase done, current or next, and announces a done phase", () => {
    render(<ProgressPanel {...base} phases={["Lecture", "Calcul", "Rapport"]} phase="Calcul" />);
    const steps = within(screen.getByRole("list", { name: "Étapes" })).getAllByRole("listitem");
    expect(steps.map((step) => step.textContent)).toEqual(["Lecture : fait", "Calcul", "Rapport"]);
    expect(steps[1]).toHaveAttribute("aria-current", "step");
    expect(screen.getByRole("progressbar")).not.toHaveAttribute("aria-valuenow");
  });

  it("ticks the elapsed time every second and shows the time left", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-03-02T10:00:00Z"));
    const startedAt = Date.now() - 65_000;
    render(
      <ProgressPanel {...base} startedAt={startedAt} remaining={125 * 60_000} done={1} total={4} />,
    );
    expect(screen.getByText("1:05")).toBeInTheDocument();
    expect(screen.getByText("reste ~ 2 h 05")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByText("1:06")).toBeInTheDocument();
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "25");
  });
});
