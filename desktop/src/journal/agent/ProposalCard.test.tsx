import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../foundation/apiError";
import { readProposal } from "./journalAgentRecords";
import { ProposalCard } from "./ProposalCard";

const sent: { path: string; body: unknown }[] = [];
let applyAnswer: () => unknown = () => {
  throw new ApiError("Le journal a changé depuis cette proposition.", 409);
};

vi.mock("../../foundation/service", () => ({
  apiClient: {
    getJson: async () => ({ history: [] }),
    sendJson: async (_method: string, path: string, body: unknown) => {
      sent.push({ path, body });
      return applyAnswer();
    },
  },
}));

afterEach(() => {
  cleanup();
  sent.length = 0;
});

const id = (i: number) => `je_${i.toString(16).padStart(16, "0")}`;
const batch = (n: number) =>
  readProposal({
    id: "jp_0000000000000001",
    status: "pending",
    createdAt: 1,
    summary: "Ajouter l'étiquette « matin ».",
    appliedAt: null,
    dismissedAt: null,
    result: null,
    kind: "batch",
    preview: {
      count: n,
      changes: Array.from({ length: n }, (_, i) => ({
        entryId: id(i + 1),
        day: "2026-03-04",
        title: `Trade ${i + 1}`,
        reason: "Tu l'as demandé.",
        fields: [],
        tagsAdded: ["matin"],
        tagsRemoved: [],
      })),
    },
  });

const card = (p = batch(25)) =>
  render(
    <ProposalCard
      proposal={p}
      conversation="journal"
      templateUsable={() => true}
      onState={() => {}}
      onOpenPrefill={() => {}}
      onOpenEntry={() => {}}
      onReload={() => {}}
    />,
  );

describe("a batch proposal", () => {
  it("lists 20 changes, then the rest on demand", () => {
    card();
    expect(screen.getAllByRole("checkbox")).toHaveLength(20);
    fireEvent.click(screen.getByText("Voir les 5 autres changements"));
    expect(screen.getAllByRole("checkbox")).toHaveLength(25);
  });

  it("applies the included changes and names the excluded ones", async () => {
    card();
    fireEvent.click(screen.getByLabelText("Inclure l'entrée du 04/03 · Trade 2"));
    fireEvent.click(screen.getByLabelText("Inclure l'entrée du 04/03 · Trade 7"));
    expect(screen.getByText(/2 laissés de côté/u)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Appliquer les 23 changements" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]?.path).toBe("/api/journal/agent/proposals/jp_0000000000000001/apply");
    expect(sent[0]?.body).toEqual({ conversation: "journal", edits: { exclude: [id(2), id(7)] } });
    // A refused apply shows its text on the card and changes nothing.
    expect(await screen.findByRole("alert")).toHaveProperty(
      "textContent",
      "Le journal a changé depuis cette proposition.",
    );
    expect(screen.getByText("À valider")).toBeTruthy();
  });
});

describe("a prefill proposal", () => {
  it("says what is asked and opens the form with the applied values", async () => {
    const opened = vi.fn();
    applyAnswer = () => ({
      proposal: { ...prefillJson, status: "applied", appliedAt: 2 },
      result: {
        entry: {
          templateId: "jt_1",
          templateVersion: 1,
          eventMs: 5,
          values: { f1: "ETH" },
          tags: [],
          attachments: [],
        },
        toConfirm: [],
        missing: ["f2"],
        computed: { r: null, rNet: null, resultPct: null, durationMs: null },
      },
      agent: agentJson,
    });
    render(
      <ProposalCard
        proposal={readProposal(prefillJson)}
        conversation="journal"
        templateUsable={() => true}
        onState={() => {}}
        onOpenPrefill={opened}
        onOpenEntry={() => {}}
        onReload={() => {}}
      />,
    );
    expect(screen.getByText("L'agent te demande : Stop. Rien n'est deviné.")).toBeTruthy();
    expect(screen.getByText("à demander")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Ouvrir le formulaire" }));
    await waitFor(() => expect(opened).toHaveBeenCalled());
    expect(opened.mock.calls[0]?.[0]).toMatchObject({
      templateId: "jt_1",
      values: { f1: "ETH" },
      missing: ["f2"],
      proposalId: "jp_2",
    });
  });
});

const prefillJson = {
  id: "jp_2",
  status: "pending",
  createdAt: 1,
  summary: "Une entrée « Trade » pré-remplie.",
  appliedAt: null,
  dismissedAt: null,
  result: null,
  kind: "prefill",
  payload: {
    templateId: "jt_1",
    templateVersion: 1,
    eventMs: 5,
    values: { f1: "ETH" },
    toConfirm: [],
    missing: ["f2"],
    tags: [],
    attachments: [],
  },
  preview: {
    templateId: "jt_1",
    templateName: "Trade",
    templateVersion: 1,
    eventMs: 5,
    eventDay: "2026-03-04",
    fields: [
      {
        id: "f1",
        label: "Actif",
        type: "text",
        filled: true,
        display: "ETH",
        toConfirm: false,
        missing: false,
      },
      {
        id: "f2",
        label: "Stop",
        type: "price",
        filled: false,
        display: null,
        toConfirm: false,
        missing: true,
      },
    ],
    computed: { r: null, rNet: null, resultPct: null, durationMs: null },
  },
};

const agentJson = {
  conversation: "journal",
  model: "tavro-sim-1",
  turn: { status: "idle", phase: "", startedAt: null, error: null },
  events: [],
  pending: null,
  proposals: [],
  scope: null,
  cost: { calls: 0, costUsd: 0, inputTokens: 0, outputTokens: 0 },
  hasKey: true,
  keyHelp: null,
};
