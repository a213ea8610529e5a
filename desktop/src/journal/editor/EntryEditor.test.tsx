import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../foundation/apiError";
import { overviewJson } from "../journalFixtures";
import { readOverview } from "../journalRecords";
import { EntryEditor } from "./EntryEditor";

const sent: { method: string; path: string; body: unknown }[] = [];
let createAnswer: () => unknown = () => ({ id: "je_0000000000000001" });

vi.mock("../../foundation/service", () => ({
  apiClient: {
    getJson: async () => {
      throw new ApiError("Adresse inconnue.", 404);
    },
    sendJson: async (method: string, path: string, body: unknown) => {
      sent.push({ method, path, body });
      if (path === "/api/journal/compute")
        return { computed: { r: 1.5, rNet: null, resultPct: null, durationMs: null } };
      if (path === "/api/journal/entries") return createAnswer();
      throw new ApiError("Adresse inconnue.", 404);
    },
  },
}));

const overview = readOverview(overviewJson());
const actif = overview.templates[0]?.latest?.fields[0]?.id ?? "";

function open(prefill: boolean, onOpen = vi.fn(), onClose = vi.fn()) {
  render(
    <EntryEditor
      request={{
        kind: "new",
        templateId: overview.templates[0]?.id ?? null,
        eventMs: Date.UTC(2026, 0, 5, 9),
        prefill: prefill
          ? {
              values: { [actif]: "BTC" },
              toConfirm: [],
              missing: [],
              proposalId: "p-1",
              tags: [],
              attachments: [],
            }
          : null,
      }}
      overview={overview}
      timeZone="UTC"
      lastTemplateId={null}
      strategies={[]}
      refresh={0}
      onReload={() => {}}
      onClose={onClose}
      onOpen={onOpen}
      onTemplateUsed={() => {}}
      onDirty={() => {}}
    />,
  );
  return { onOpen, onClose };
}

beforeEach(() => {
  sent.length = 0;
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the entry editor", () => {
  it("asks the figures once, 250 ms after the last change", async () => {
    open(false);
    const input = screen.getByLabelText("Actif");
    await act(async () => {
      vi.advanceTimersByTime(300);
    });
    sent.length = 0;
    for (const text of ["E", "ET", "ETH"]) {
      fireEvent.change(input, { target: { value: text } });
      await act(async () => {
        vi.advanceTimersByTime(100);
      });
    }
    expect(sent.filter((s) => s.path === "/api/journal/compute")).toHaveLength(0);
    await act(async () => {
      vi.advanceTimersByTime(150);
    });
    const computes = sent.filter((s) => s.path === "/api/journal/compute");
    expect(computes).toHaveLength(1);
    expect(computes[0]?.body).toMatchObject({
      values: { [actif]: "ETH" },
      eventMs: Date.UTC(2026, 0, 5, 9),
    });
  });

  it("keeps what was typed when a proposal already gave an entry, and offers to open it", async () => {
    createAnswer = () => {
      throw new ApiError("Cette proposition a déjà donné une entrée.", 409, {
        error: "Cette proposition a déjà donné une entrée.",
        entryId: "je_00000000000000aa",
      });
    };
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    const { onOpen, onClose } = open(true);
    fireEvent.change(screen.getByLabelText("Actif"), { target: { value: "BTC, relu" } });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
    });
    expect(sent.find((s) => s.path === "/api/journal/entries")?.body).toMatchObject({
      origin: { actor: "agent", proposalId: "p-1" },
    });
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByLabelText("Actif") as HTMLInputElement).value).toBe("BTC, relu");
    fireEvent.click(screen.getByRole("button", { name: "Ouvrir l'entrée existante" }));
    expect(confirm).toHaveBeenCalled();
    expect(onOpen).toHaveBeenCalledWith({ kind: "entry", id: "je_00000000000000aa" });
    confirm.mockRestore();
  });

  it("asks before a dirty form is closed, and stays when told to", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const { onClose } = open(false);
    fireEvent.click(screen.getByRole("button", { name: "Fermer l'entrée" }));
    expect(confirm).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersByTime(500);
    });
    expect(onClose).toHaveBeenCalledTimes(1);

    const second = open(false);
    fireEvent.change(screen.getAllByLabelText("Actif")[1] as HTMLElement, {
      target: { value: "SOL" },
    });
    // A changed form says what closing it does.
    fireEvent.click(screen.getByRole("button", { name: "Fermer sans enregistrer" }));
    expect(confirm).toHaveBeenCalledWith(
      "Quitter sans enregistrer ? Tes changements seront perdus.",
    );
    await act(async () => {
      vi.advanceTimersByTime(500);
    });
    expect(second.onClose).not.toHaveBeenCalled();
    confirm.mockRestore();
  });
});
