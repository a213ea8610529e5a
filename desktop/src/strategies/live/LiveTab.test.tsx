import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { detailJson, reportJson } from "../strategyFixtures";
import { readStrategyDetail } from "../strategyRecords";
import { LiveTab, NOT_CONFIGURED } from "./LiveTab";
import { LiveZone } from "./LiveZone";
import type { LiveCalls } from "./liveCalls";
import type { LiveOverviewState } from "./liveOverview";
import { type LiveOverview, readLiveRun, readOverview } from "./liveRecords";

const STRATEGY = "st_0000000000000001";
const folded = (text: string | null) => (text ?? "").replace(/[\u00a0\u202f]/g, " ");

function runJson(id: string, status: "running" | "stopped", extra: Record<string, unknown> = {}) {
  return {
    id,
    strategyId: STRATEGY,
    version: 2,
    name: "Rebond RSI",
    market: "BTC",
    timeframe: "1h",
    status,
    createdMs: 1_760_000_000_000,
    startedMs: 1_760_000_000_000,
    capital: "1000",
    account: "simulator",
    nextCloseMs: status === "running" ? 1_760_003_600_000 : null,
    lastCloseMs: null,
    counts: { closes: 0, signals: 0, entries: 0, exits: 0, missed: 0 },
    figures: {
      report: reportJson(),
      capital: 1000,
      equity: 1000,
      returnPct: 0,
      latency: {},
      slippageBps: 0,
      skipped: {},
    },
    stop: status === "stopped" ? { kind: "user", message: "" } : null,
    position: null,
    trades: [],
    events: [],
    curve: [],
    ...extra,
  };
}

function fakeCalls(configured = true): LiveCalls {
  return {
    configured,
    overview: vi.fn(),
    read: vi.fn(),
    start: vi.fn(async () => readLiveRun(runJson("lv_0000000000000001", "running"))),
    stop: vi.fn(),
    stopAll: vi.fn(),
    compare: vi.fn(),
    events: vi.fn(async () => ({ events: [], next: null })),
  } as unknown as LiveCalls;
}

function liveState(calls: LiveCalls, overview: LiveOverview | undefined): LiveOverviewState {
  return { calls, overview, error: null, readAtMs: 1, refresh: vi.fn(), accept: vi.fn() };
}

const emptyOverview = () => readOverview({ running: [], runs: [], maxRunning: 5 });

function renderTab(live: LiveOverviewState, overrides: Record<string, unknown> = {}) {
  const detail = readStrategyDetail(detailJson(overrides));
  const handlers = {
    onOpenBacktests: vi.fn(),
    onOpenRules: vi.fn(),
    onOpenLibrary: vi.fn(),
    onOpenConnectors: vi.fn(),
  };
  render(<LiveTab detail={detail} live={live} active {...handlers} />);
  return handlers;
}

afterEach(cleanup);

describe("the live tab", () => {
  it("says the live service is not online and keeps the form disabled when it is not configured", () => {
    renderTab(liveState(fakeCalls(false), undefined));
    expect(screen.getByText(NOT_CONFIGURED)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Lancer en direct" })).toHaveProperty(
      "disabled",
      true,
    );
  });

  it("refuses a draft with a way to backtest it, and an amount under the floor", async () => {
    const handlers = renderTab(liveState(fakeCalls(), emptyOverview()), {
      status: "draft",
      versions: [
        {
          version: 2,
          status: "draft",
          updatedAt: 1,
          lockedAt: null,
          changeNote: "",
          fingerprint: null,
        },
      ],
    });
    expect(screen.getByText(/^Cette version est un brouillon : un backtest la fige/)).toBeTruthy();
    await userEvent.click(
      screen.getAllByRole("button", { name: "Lancer un backtest →" })[0] as HTMLElement,
    );
    expect(handlers.onOpenBacktests).toHaveBeenCalled();
    await userEvent.type(screen.getByLabelText("Autre montant, en dollars"), "9");
    expect(folded(screen.getByRole("status").textContent)).toBe("De 10 $ à 1 000 000 $.");
    expect(screen.getByRole("button", { name: "Lancer en direct" })).toHaveProperty(
      "disabled",
      true,
    );
  });

  it("sends the stored version with a French amount read as its number, then shows the run", async () => {
    const calls = fakeCalls();
    renderTab(liveState(calls, emptyOverview()));
    const amount = screen.getByLabelText("Autre montant, en dollars");
    await userEvent.type(amount, "2 500 $");
    fireEvent.blur(amount);
    expect(folded((amount as HTMLInputElement).value)).toBe("2 500");
    await userEvent.click(screen.getByRole("button", { name: "Lancer en direct" }));
    expect(calls.start).toHaveBeenCalledWith(
      expect.objectContaining({
        strategyId: STRATEGY,
        version: 2,
        fingerprint: "f2".padEnd(64, "0"),
        capital: "2500",
        account: null,
      }),
    );
    await screen.findByRole("article", { name: "Direct v2" });
    expect(screen.getByText("Aucune position : le direct attend un signal.")).toBeTruthy();
  });

  it("says the stop was asked when the answer is still running", async () => {
    const calls = fakeCalls();
    (calls.stop as ReturnType<typeof vi.fn>).mockResolvedValue(
      readLiveRun(runJson("lv_0000000000000001", "running")),
    );
    const overview = readOverview({
      running: [runJson("lv_0000000000000001", "running")],
      runs: [],
      maxRunning: 5,
    });
    renderTab(liveState(calls, overview));
    await userEvent.click(screen.getByRole("button", { name: "Arrêter le direct" }));
    expect(screen.getByText("Arrêter le direct ?")).toBeTruthy();
    const confirm = screen.getByRole("button", { name: "Arrêter" });
    await userEvent.dblClick(confirm);
    await screen.findByText("Arrêt demandé : le direct finit sa clôture en cours.");
    expect(calls.stop).toHaveBeenCalledTimes(1);
  });
});

describe("the library's live zone", () => {
  it("stops all, and says how many still run", async () => {
    const calls = fakeCalls();
    const two = readOverview({
      running: [
        runJson("lv_0000000000000001", "running"),
        runJson("lv_0000000000000002", "running"),
      ],
      runs: [],
      maxRunning: 5,
    });
    (calls.stopAll as ReturnType<typeof vi.fn>).mockResolvedValue(
      readOverview({
        running: [runJson("lv_0000000000000002", "running")],
        runs: [],
        maxRunning: 5,
      }),
    );
    const live = liveState(calls, two);
    render(<LiveZone live={live} summaries={[]} directory={null} search="" onOpen={vi.fn()} />);
    expect(screen.getByRole("heading", { name: "En direct · 2 sur 5" })).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Toutes les arrêter" }));
    expect(screen.getByText("Arrêter les 2 directs et fermer leurs positions ?")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Arrêter tout" }));
    await waitFor(() => expect(live.accept).toHaveBeenCalled());
    expect(
      screen.getByText(
        "1 direct encore en cours après la demande d'arrêt : réessaie dans un instant.",
      ),
    ).toBeTruthy();
  });
});
