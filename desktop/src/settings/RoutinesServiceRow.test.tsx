import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/apiError";
import { type RoutinesHealth, RoutinesUnreachable } from "../routines";
import { RoutinesServiceRow } from "./RoutinesServiceRow";

const read = vi.hoisted(() => vi.fn());
vi.mock("../routines", async (original) => ({
  ...(await original<typeof import("../routines")>()),
  readRoutinesHealth: read,
}));

afterEach(cleanup);

function health(running: boolean, runsToday: number): RoutinesHealth {
  return {
    phase: 1,
    hosted: false,
    ai: { model: "tavro-sim-1", key: "configured" },
    scheduler: { running, startedMs: running ? 1 : null },
    limits: { maxRoutines: 20, maxRunsPerDay: 1200, runsToday },
    sources: [],
  };
}

describe("RoutinesServiceRow", () => {
  it.each([
    [health(true, 1), "Répond", "1 exécution aujourd'hui sur 1 200"],
    [health(false, 3), "Planificateur arrêté", "3 exécutions aujourd'hui sur 1 200"],
  ])("shows the scheduler's state and today's runs", async (answer, chip, runs) => {
    read.mockResolvedValueOnce(answer);
    render(<RoutinesServiceRow check={0} hint="" />);
    expect(await screen.findByText(chip)).toBeTruthy();
    expect(screen.getByText(runs)).toBeTruthy();
  });

  it("tells an unreachable service from a faulty answer", async () => {
    read.mockRejectedValueOnce(new RoutinesUnreachable(new ApiError("Réseau coupé.", null)));
    render(<RoutinesServiceRow check={0} hint="Relance Tavro." />);
    expect(await screen.findByText("Ne répond pas")).toBeTruthy();
    expect(screen.getByText(/les routines ne tournent pas.*Relance Tavro\./)).toBeTruthy();
    cleanup();
    read.mockRejectedValueOnce(new ApiError("Réponse illisible.", 200));
    render(<RoutinesServiceRow check={0} hint="" />);
    expect(await screen.findByText("Réponse illisible.")).toBeTruthy();
  });
});
