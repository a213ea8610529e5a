import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ArchiveCard } from "./ArchiveCard";
import type { ArchiveCalls } from "./archiveCalls";
import { statusBody } from "./archiveFixture";
import { readArchiveStatus } from "./archiveReaders";
import { PastFillsCard } from "./PastFillsCard";

afterEach(cleanup);

function fakeCalls(body: Record<string, unknown>): ArchiveCalls {
  const status = async () => readArchiveStatus(body);
  return {
    status: vi.fn(status),
    catalogue: vi.fn(status),
    plan: vi.fn(status),
    sample: vi.fn(status),
    fetch: vi.fn(status),
    check: vi.fn(status),
    stop: vi.fn(status),
    pastFills: vi.fn(async () => ({
      key: "configured",
      keySource: null,
      day: "2026-05-03",
      used: 1200,
      daily: 200000,
      month: "2026-05",
      monthUsed: 5400,
      monthly: 3000000,
      perTrader: 50000,
      firstMs: 1767225600000,
    })),
  };
}

const fetchJob = {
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
  startedAtMs: 1,
  updatedAtMs: 1,
  finishedAtMs: null,
  error: null,
  interrupted: false,
};

describe("the archive card", () => {
  it("prefills the ceiling, refuses 0, comes back to the estimate when emptied, and asks before reading", async () => {
    const calls = fakeCalls(statusBody());
    render(<ArchiveCard calls={calls} active />);
    const field = (await screen.findByLabelText("Plafond, en Go")) as HTMLInputElement;
    expect(field.value).toBe("0,13");
    const read = () => screen.getByRole("button", { name: /^Lire le mois/ }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: "0" } });
    expect(read().disabled).toBe(true);
    fireEvent.change(field, { target: { value: "" } });
    expect(field.value).toBe("0,13");
    expect(read().disabled).toBe(false);
    fireEvent.click(read());
    expect(screen.getByText(/^Lire avril 2026 : jusqu'à 130/)).toBeTruthy();
    const confirm = screen.getByRole("button", { name: "Confirmer la lecture" });
    expect(document.activeElement).toBe(confirm);
    fireEvent.keyDown(confirm, { key: "Escape" });
    expect(screen.queryByRole("button", { name: "Confirmer la lecture" })).toBeNull();
    expect(calls.fetch).not.toHaveBeenCalled();
    fireEvent.click(read());
    fireEvent.click(screen.getByRole("button", { name: "Confirmer la lecture" }));
    await vi.waitFor(() => expect(calls.fetch).toHaveBeenCalledWith("2026-04", 130_000_000));
  });

  it("stops a running fetch after its file, and resumes an interrupted one with its ceiling", async () => {
    const running = fakeCalls(statusBody({ job: fetchJob, inProgress: ["2026-04"] }));
    render(<ArchiveCard calls={running} active />);
    expect(
      await screen.findByText("La lecture est en cours : son avancement est juste en dessous."),
    ).toBeTruthy();
    expect(screen.getByText("Lecture en cours")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Arrêter après ce fichier" }));
    await vi.waitFor(() => expect(running.stop).toHaveBeenCalled());
    cleanup();

    const interrupted = fakeCalls(statusBody({ job: { ...fetchJob, interrupted: true } }));
    render(<ArchiveCard calls={interrupted} active />);
    expect(
      await screen.findByText(
        "Téléchargement et rangement · avril 2026 : interrompue (le moteur a redémarré).",
      ),
    ).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Arrêter après ce fichier" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Reprendre" }));
    await vi.waitFor(() => expect(interrupted.fetch).toHaveBeenCalledWith("2026-04", 130_000_000));
  });

  it("shows a failed action's message and keeps the last status", async () => {
    const calls = fakeCalls(statusBody());
    calls.plan = vi.fn(async () => {
      throw new (await import("../../foundation/apiError")).ApiError(
        "Une lecture de l'archive est déjà en cours.",
        409,
      );
    });
    render(<ArchiveCard calls={calls} active />);
    const [, planButton] = await screen.findAllByRole("button", { name: "Relister" });
    if (!planButton) throw new Error("plan button");
    fireEvent.click(planButton);
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Une lecture de l'archive est déjà en cours.",
    );
    expect(calls.plan).toHaveBeenCalledWith("2026-04");
    expect(screen.getByLabelText("Plafond, en Go")).toBeTruthy();
  });
});

describe("the archive card without keys", () => {
  it("says where keys would go safely, never a file of the project, and offers no step", async () => {
    render(
      <ArchiveCard
        calls={fakeCalls(statusBody({ keys: { state: "empty", source: "file" } }))}
        active
      />,
    );
    expect(
      await screen.findByText("Le coffre du système n'a pas encore les deux clés d'AWS."),
    ).toBeTruthy();
    expect(screen.getByText("Clés AWS absentes")).toBeTruthy();
    expect(screen.getByText(/lister et lire le bucket hl-mainnet-node-data/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Lister les mois" })).toBeNull();
    expect(document.body.textContent).not.toMatch(/\.env/);
  });
});

describe("the past-fills card", () => {
  it("says the source is simulated and gives the quotas", async () => {
    render(<PastFillsCard calls={fakeCalls(statusBody())} />);
    expect(await screen.findByText("Source simulée : sans clé")).toBeTruthy();
    expect(screen.getByText(/^Aujourd'hui : 1 200 crédits sur 200 000/)).toBeTruthy();
    expect(screen.getByText(/ne remonte pas avant le 1 janvier 2026/)).toBeTruthy();
  });
});
