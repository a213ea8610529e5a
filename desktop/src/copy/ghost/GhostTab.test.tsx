import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { runJson, summaryJson, WALLET } from "../ghostFixtures";
import { readRun, readSummary } from "../ghostRecords";
import { GhostTab } from "./GhostTab";

const calls = vi.hoisted(() => ({
  listGhosts: vi.fn(),
  launchGhost: vi.fn(),
  readGhost: vi.fn(),
  deleteGhost: vi.fn(),
  readGhostChart: vi.fn(() => new Promise(() => {})),
}));
vi.mock("../ghostCalls", () => calls);
vi.mock("../results/GhostResultView", () => ({ GhostResultView: () => <p>résultat</p> }));

const failedRecently = () =>
  readSummary(
    summaryJson({
      id: "aaaaaaaaaaaa",
      state: "failed",
      createdAt: Date.now() - 3_600_000,
      traderReturnPct: null,
      copyReturnPct: null,
      error: "Aucune exécution de ce wallet sur 1 an.",
      impossible: [{ days: 365, why: "Aucune exécution de ce wallet sur 1 an." }],
    }),
  );

describe("the ghost tab", () => {
  beforeEach(() => {
    window.localStorage.clear();
    calls.listGhosts.mockResolvedValue([failedRecently()]);
    calls.readGhost.mockResolvedValue(
      readRun(
        runJson({ id: "aaaaaaaaaaaa", state: "failed", result: null, error: "Aucune exécution." }),
      ),
    );
  });
  afterEach(() => {
    cleanup();
    vi.clearAllMocks();
  });

  it("refuses an untenable period, then launches on another and selects the new run", async () => {
    const launched = vi.fn();
    render(<GhostTab address={WALLET} name="0x00…2233" coins={[]} onLaunched={launched} />);
    const year = await screen.findByRole("button", { name: "1 an" });
    await waitFor(() => expect(year.getAttribute("aria-disabled")).toBe("true"));
    fireEvent.click(year);
    expect(screen.getByRole("status").textContent).toBe("Aucune exécution de ce wallet sur 1 an.");
    expect(screen.getByRole("button", { name: "6 mois" }).getAttribute("aria-pressed")).toBe(
      "true",
    );

    calls.launchGhost.mockResolvedValue(
      readRun(runJson({ id: "bbbbbbbbbbbb", state: "queued", result: null, review: null })),
    );
    calls.readGhost.mockResolvedValue(
      readRun(runJson({ id: "bbbbbbbbbbbb", state: "queued", result: null, review: null })),
    );
    fireEvent.click(screen.getByRole("button", { name: "3 mois" }));
    fireEvent.click(screen.getByRole("button", { name: "Lancer le fantôme" }));
    await screen.findByText("En file d'attente : un autre backtest fantôme passe d'abord.", {
      exact: false,
    });
    expect(calls.launchGhost.mock.calls[0]?.[2]).toMatchObject({
      periodDays: 90,
      capital: 1000,
      stopLossPct: null,
    });
    expect(launched).toHaveBeenCalledWith(WALLET);
  });

  it("keeps the launch refused while the form has a problem", async () => {
    render(<GhostTab address={WALLET} name="0x00…2233" coins={[]} onLaunched={() => {}} />);
    fireEvent.change(screen.getByLabelText("Capital de départ"), { target: { value: "20000000" } });
    expect(screen.getByText(/^Le capital va de 100 à 10\s000\s000\.$/u)).toBeTruthy();
    expect(
      (screen.getByRole("button", { name: "Lancer le fantôme" }) as HTMLButtonElement).disabled,
    ).toBe(true);
  });

  it("reads the list again when a run it lists as waiting is done at its first read", async () => {
    const queued = readSummary(
      summaryJson({
        id: "cccccccccccc",
        state: "queued",
        traderReturnPct: null,
        copyReturnPct: null,
      }),
    );
    calls.listGhosts.mockResolvedValue([queued]);
    calls.readGhost.mockResolvedValue(readRun(runJson({ id: "cccccccccccc" })));
    render(<GhostTab address={WALLET} name="0x00…2233" coins={[]} onLaunched={() => {}} />);
    await screen.findByText("résultat");
    await waitFor(() => expect(calls.listGhosts).toHaveBeenCalledTimes(2));
  });
});
