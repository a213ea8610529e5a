import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LiveTab } from "./LiveTab";
import { readCopy, readEvent, readOverview } from "./liveRecords";

const calls = vi.hoisted(() => ({
  readLiveOverview: vi.fn(),
  olderEvents: vi.fn(),
  stopCopy: vi.fn(),
  pauseCopy: vi.fn(),
  preflightCopy: vi.fn(),
  startCopy: vi.fn(),
  exportCopy: vi.fn(),
  readLiveCopy: vi.fn(),
}));
vi.mock("./liveCalls", () => calls);

const WALLET = "0x00000000000000000000000000000000000000aa";
const note = (seq: number) => ({ seq, kind: "note", atMs: seq * 1000, note: `note ${seq}` });

function copyJson(over: Record<string, unknown> = {}) {
  return {
    id: "a1b2c3d4e5f6",
    address: WALLET,
    status: "running",
    startedMs: 1,
    stoppedMs: null,
    stop: null,
    pausedMs: null,
    positions: [
      { market: "ETH", trader: { size: -2 }, copy: { size: "-0.02000000" }, excluded: false },
    ],
    figures: {
      capital: "1000.00",
      equity: "950.00",
      realizedPnl: "-50.00",
      unrealizedPnl: "-1.25",
      fees: "0.00",
      returnPct: -5,
      trader: { returnPct: -2 },
      gapPoints: -3,
    },
    // The overview's last 100 events: 200 down to 101.
    events: Array.from({ length: 100 }, (_, i) => note(200 - i)),
    notes: [],
    ...over,
  };
}

describe("the live tab", () => {
  beforeEach(() => {
    calls.readLiveOverview.mockResolvedValue(
      readOverview({
        active: copyJson(),
        copies: [],
        simulator: { connected: true, killSwitch: false },
      }),
    );
  });
  afterEach(() => {
    cleanup();
    vi.clearAllMocks();
  });

  it("shows a losing copy, pages older events once each, and stops only once confirmed", async () => {
    render(<LiveTab address={WALLET} name="0x00…00aa" onLaunched={() => {}} />);
    await screen.findByText("−5,00 % · 1000,00 → 950,00");
    expect(screen.getByText("−0,02000000")).toBeTruthy();

    // The next page overlaps the shown ones: each seq is kept once.
    calls.olderEvents.mockResolvedValue({
      events: [note(102), note(101), note(100), note(99)].map(readEvent),
      next: null,
    });
    fireEvent.click(screen.getByRole("button", { name: "Plus anciennes" }));
    await screen.findByText("note 99");
    expect(calls.olderEvents).toHaveBeenCalledWith(expect.anything(), "a1b2c3d4e5f6", 101);
    const rows = document.querySelectorAll("table.copy-live__events tbody tr");
    expect(rows.length).toBe(102);
    expect(screen.queryByRole("button", { name: "Plus anciennes" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Arrêter la copie" }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Annuler" }));
    expect(calls.stopCopy).not.toHaveBeenCalled();

    calls.stopCopy.mockResolvedValue(
      readCopy(
        copyJson({
          status: "stopped",
          stoppedMs: 5,
          stop: { kind: "user", message: "Positions fermées." },
        }),
      ),
    );
    calls.readLiveOverview.mockResolvedValue(
      readOverview({ active: null, copies: [], simulator: { connected: true, killSwitch: false } }),
    );
    fireEvent.click(screen.getByRole("button", { name: "Arrêter la copie" }));
    fireEvent.click(
      within(await screen.findByRole("dialog")).getByRole("button", {
        name: "Arrêter et tout fermer",
      }),
    );
    await waitFor(() =>
      expect(calls.stopCopy).toHaveBeenCalledWith(expect.anything(), "a1b2c3d4e5f6"),
    );
    await screen.findByText("Arrêt (à ta demande) : Positions fermées.");
  });
});
