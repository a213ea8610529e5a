import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/apiError";
import type { OpenRequest } from "../foundation/frame/navigation";
import { StrategiesModule } from "./StrategiesModule";
import { agentStateJson, detailJson, summaryJson, versionJson } from "./strategyFixtures";

type Answer = unknown | ApiError;
const answers = new Map<string, Answer>();
const sent: { method: string; path: string }[] = [];

vi.mock("../foundation/service", () => {
  const answer = async (path: string) => {
    const found = answers.has(path) ? answers.get(path) : new ApiError("Adresse inconnue.", 404);
    if (found instanceof ApiError) throw found;
    return structuredClone(found);
  };
  return {
    apiClient: {
      getJson: (path: string) => answer(path),
      sendJson: (method: string, path: string) => {
        sent.push({ method, path });
        return answer(`${method} ${path}`);
      },
      readBlob: async () => new Blob(["%PDF-1.4"], { type: "application/pdf" }),
    },
  };
});

const summaries = (
  count: number,
  overrides: (index: number) => Record<string, unknown> = () => ({}),
) =>
  Array.from({ length: count }, (_, index) =>
    summaryJson({ strategyId: `st_${index}`, name: `Stratégie ${index}`, ...overrides(index) }),
  );

function library(list: unknown[]) {
  answers.set("/api/rules/strategies", { strategies: list });
}

function renderModule(open: OpenRequest | null = null) {
  const navigate = vi.fn();
  const props = { active: true, open, navigate, report: vi.fn(), id: "strategies" as const };
  const view = render(<StrategiesModule {...props} />);
  return { ...view, navigate, props };
}

afterEach(cleanup);

beforeEach(() => {
  answers.clear();
  sent.length = 0;
  localStorage.clear();
  answers.set("/api/markets", { directory: [], markets: [] });
  answers.set("/api/rules/trash", { strategies: [], purgeAfterDays: 30 });
});

describe("the library", () => {
  it.each([
    [6, false],
    [7, true],
  ])("with %i strategies shows the search box: %s", async (count, shown) => {
    library(summaries(count));
    renderModule();
    await screen.findByRole("heading", { name: `Stratégies · ${count}` });
    expect(screen.queryByRole("searchbox", { name: "Rechercher une stratégie" }) !== null).toBe(
      shown,
    );
  });

  it("shows no type filter and no type word when every strategy is systematic", async () => {
    library(summaries(3));
    renderModule();
    await screen.findByRole("heading", { name: "Stratégies · 3" });
    expect(screen.queryByRole("group", { name: "Type de stratégie" })).toBeNull();
    expect(screen.queryByText("systématique")).toBeNull();
  });

  it("announces the search and says when nothing matches", async () => {
    library(
      summaries(7, (index) =>
        index === 2 ? { name: "Élan" } : { status: index === 6 ? "empty" : "locked" },
      ),
    );
    renderModule();
    const box = await screen.findByRole("searchbox", { name: "Rechercher une stratégie" });
    await userEvent.type(box, "elan");
    expect(screen.getByText("1 stratégie pour « elan »")).toBeInTheDocument();
    expect(screen.getByText("Aucune stratégie en construction ici.")).toBeInTheDocument();
    await userEvent.clear(box);
    await userEvent.type(box, "zz");
    expect(screen.getByText("Aucune stratégie ne correspond à « zz ».")).toBeInTheDocument();
  });

  it("shows the first-run panel when no strategy has a version", async () => {
    library([summaryJson({ status: "empty", latestVersion: 0, strategyType: null, market: "" })]);
    renderModule();
    await screen.findByText("Décris-la, backteste-la, lance-la en direct.");
    expect(screen.getAllByRole("button", { name: "Nouvelle stratégie" })).toHaveLength(1);
  });

  it("confirms a deletion inline with what goes, keeps a failure inside, reloads on success", async () => {
    library([
      summaryJson({ strategyId: "st_a", name: "Alpha" }),
      summaryJson({ strategyId: "st_b", name: "Bêta", status: "empty", latestVersion: 0 }),
    ]);
    renderModule();
    await userEvent.click(await screen.findByRole("button", { name: "Supprimer Bêta" }));
    expect(
      screen.getByText(
        "Supprimer « Bêta » ? Elle part à la corbeille pendant 30 jours, avec sa discussion avec l'agent et ses fichiers, puis elle est effacée.",
      ),
    ).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Annuler" }));
    await userEvent.click(screen.getByRole("button", { name: "Supprimer Alpha" }));
    expect(
      screen.getByText(/avec ses versions, ses backtests et ses fichiers/),
    ).toBeInTheDocument();
    answers.set("POST /api/rules/strategies/st_a/delete", new ApiError("Le moteur refuse.", 500));
    const confirm = screen.getByRole("region", { name: "Supprimer Alpha" });
    await userEvent.click(within(confirm).getByRole("button", { name: "Supprimer" }));
    expect(await within(confirm).findByRole("alert")).toHaveTextContent("Le moteur refuse.");
    answers.set("POST /api/rules/strategies/st_a/delete", {
      deleted: { strategyId: "st_a", name: "Alpha", deletedAt: 1, purgeAt: 2, versionCount: 2 },
    });
    library([summaryJson({ strategyId: "st_b", name: "Bêta", status: "empty", latestVersion: 0 })]);
    await userEvent.click(within(confirm).getByRole("button", { name: "Supprimer" }));
    await screen.findByText("Décris-la, backteste-la, lance-la en direct.");
  });

  it("restores from the folded trash and reads the library again", async () => {
    library([summaryJson({ strategyId: "st_a", name: "Alpha" })]);
    answers.set("/api/rules/trash", {
      strategies: [{ strategyId: "st_z", name: "Zêta", deletedAt: 1, purgeAt: 2, versionCount: 0 }],
      purgeAfterDays: 30,
    });
    answers.set("POST /api/rules/trash/st_z/restore", { restored: true });
    renderModule();
    await userEvent.click(await screen.findByRole("button", { name: /Corbeille/ }));
    expect(screen.getByText(/^en construction · supprimée le/)).toBeInTheDocument();
    library([
      summaryJson({ strategyId: "st_a", name: "Alpha" }),
      summaryJson({ strategyId: "st_z", name: "Zêta" }),
    ]);
    answers.set("/api/rules/trash", { strategies: [], purgeAfterDays: 30 });
    await userEvent.click(screen.getByRole("button", { name: "Restaurer Zêta" }));
    await screen.findByRole("heading", { name: "Stratégies · 2" });
    expect(screen.queryByRole("button", { name: /Corbeille/ })).toBeNull();
  });

  it("shows a failed read with a retry link", async () => {
    answers.set("/api/rules/strategies", new ApiError("Le moteur est occupé.", 503));
    renderModule();
    expect(await screen.findByRole("alert")).toHaveTextContent("Le moteur est occupé.");
    library(summaries(1));
    await userEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    await screen.findByRole("heading", { name: "Stratégies · 1" });
  });
});

describe("the old profiles' foot link", () => {
  const profile = {
    id: "pf_1",
    name: "Suivi de tendance",
    latestVersion: 2,
    status: "draft",
    updatedAt: 1,
    versionCount: 2,
  };
  it.each([
    [[], false],
    [[profile], true],
  ])("with the profiles %j shows the link: %s", async (profiles, shown) => {
    library(summaries(2));
    answers.set("/api/profiles", { profiles });
    renderModule();
    await screen.findByRole("heading", { name: "Stratégies · 2" });
    await act(async () => {});
    expect(screen.queryByRole("button", { name: "Anciens profils (v0)" }) !== null).toBe(shown);
  });

  it("replaces the library with the old profiles and comes back", async () => {
    library(summaries(2));
    answers.set("/api/profiles", { profiles: [profile] });
    renderModule();
    await userEvent.click(await screen.findByRole("button", { name: "Anciens profils (v0)" }));
    expect(screen.getByText("Anciens profils · v0")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Stratégies · 2", hidden: true })).not.toBeVisible();
    await userEvent.click(screen.getByRole("button", { name: "← Retour aux stratégies" }));
    expect(screen.getByRole("heading", { name: "Stratégies · 2" })).toBeVisible();
  });
});

describe("a strategy's page", () => {
  const id = "st_0000000000000001";
  beforeEach(() => {
    library([summaryJson()]);
    answers.set(`/api/rules/strategies/${id}/agent`, agentStateJson());
  });

  it("says a strategy unknown to the service is not in the library, with no tabs", async () => {
    renderModule({ target: "st_gone", sequence: 1 });
    expect(
      await screen.findByText("Cette stratégie n'est pas dans ta bibliothèque."),
    ).toBeInTheDocument();
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(screen.queryByRole("button", { name: /Modifier avec l'agent/ })).toBeNull();
  });

  it("opens on a requested tab, moves with the keys and stores the choice", async () => {
    answers.set(`/api/rules/strategies/${id}`, detailJson());
    renderModule({ target: id, sequence: 1, tab: "rules" });
    const rules = await screen.findByRole("tab", { name: "Règles" });
    expect(rules).toHaveAttribute("aria-selected", "true");
    rules.focus();
    await userEvent.keyboard("{ArrowRight}");
    expect(screen.getByRole("tab", { name: "Fichiers" })).toHaveAttribute("aria-selected", "true");
    await userEvent.keyboard("{End}");
    expect(screen.getByRole("tab", { name: "Journal" })).toHaveFocus();
    await userEvent.keyboard("{ArrowRight}");
    expect(screen.getByRole("tab", { name: "En direct" })).toHaveAttribute("aria-selected", "true");
    await userEvent.keyboard("{ArrowLeft}{Home}");
    expect(JSON.parse(localStorage.getItem("tavro.strategies.tabs") ?? "{}")).toEqual({
      [id]: "live",
    });
  });

  it("opens a locked, systematic, backtested strategy on its live tab", async () => {
    const run = {
      runId: "ru_1",
      version: 2,
      createdAt: 1,
      finishedAt: 2,
      status: "done",
      error: "",
      request: { years: 1, capital: 1000, verificationPct: 0 },
    };
    answers.set(`/api/rules/strategies/${id}`, detailJson({ runs: [run] }));
    renderModule({ target: id, sequence: 1 });
    await screen.findByRole("tablist");
    expect(screen.getByRole("tab", { name: "En direct" })).toHaveAttribute("aria-selected", "true");
    expect(screen.queryByText("Le direct arrive bientôt")).toBeNull();
  });

  it("shows a 12-character fingerprint whole and compares identical versions in words", async () => {
    const versions = [versionJson(1, { fingerprint: "abcdefabcdef" }), versionJson(2)];
    answers.set(`/api/rules/strategies/${id}`, detailJson({ versions }));
    answers.set(`/api/rules/strategies/${id}/versions/1`, detailJson({ version: 1, versions }));
    renderModule({ target: id, sequence: 1, tab: "rules" });
    expect(await screen.findByText("empreinte abcdefabcdef")).toBeInTheDocument();
    expect(screen.getByText(/^empreinte f20000000000…$/)).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText("Version affichée"), "1");
    await userEvent.click(await screen.findByRole("button", { name: "Comparer avec la v2" }));
    expect(
      screen.getByText(/^Mêmes règles, mot pour mot, dans la v1 et la v2/),
    ).toBeInTheDocument();
  });

  it("goes back to the list and focuses the row it left", async () => {
    answers.set(`/api/rules/strategies/${id}`, detailJson());
    renderModule();
    const [row] = await screen.findAllByRole("button", { name: /^Rebond RSI/ });
    await userEvent.click(row as HTMLElement);
    await screen.findByRole("tablist");
    await userEvent.click(screen.getByRole("button", { name: /Toutes les stratégies/ }));
    await act(async () => {});
    expect(screen.getAllByRole("button", { name: /^Rebond RSI/ })[0]).toHaveFocus();
  });

  it("shows an empty strategy's invitation and reads nothing", async () => {
    library([summaryJson({ strategyId: "st_e", name: "Vide", status: "empty", latestVersion: 0 })]);
    const { navigate } = renderModule({ target: "st_e", sequence: 1 });
    await userEvent.click(await screen.findByRole("button", { name: "Continuer avec l'agent" }));
    expect(navigate).toHaveBeenCalledWith("maker", "st_e");
    expect(screen.queryByRole("tablist")).toBeNull();
  });

  it("lists the files, previews the first at its page and words the deletion", async () => {
    URL.createObjectURL = () => "blob:tavro/1";
    URL.revokeObjectURL = () => {};
    answers.set(`/api/rules/strategies/${id}`, detailJson());
    renderModule({ target: id, sequence: 1, tab: "files" });
    expect(await screen.findByText(/^PDF · 2\sKo · 3 pages$/)).toBeInTheDocument();
    expect(screen.getByText("envoyé à l'agent")).toBeInTheDocument();
    const preview = await screen.findByLabelText("méthode.pdf", { selector: "object" });
    expect(preview).toHaveAttribute("data", "blob:tavro/1");
    await userEvent.click(screen.getByRole("button", { name: "Supprimer ce fichier" }));
    expect(
      screen.getByText(
        /^Supprimer « méthode\.pdf » \(fi_0000000000000001\) des fichiers de la stratégie \? L'agent l'a déjà lu/,
      ),
    ).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Ouvrir en grand" }));
    expect(await screen.findByRole("dialog", { name: "méthode.pdf" })).toBeInTheDocument();
  });

  it("opens a point's source file at its page, from the rules tab", async () => {
    URL.createObjectURL = () => "blob:tavro/2";
    URL.revokeObjectURL = () => {};
    const state = agentStateJson();
    const point = (state.points as Record<string, unknown>[])[0];
    state.points = [{ ...point, source: { file: "fi_0000000000000001", page: 2, message: 3 } }];
    answers.set(`/api/rules/strategies/${id}/agent`, state);
    answers.set(`/api/rules/strategies/${id}`, detailJson());
    renderModule({ target: id, sequence: 1, tab: "rules" });
    expect(await screen.findByText("1 élément · 1 dans les règles")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "méthode.pdf, page 2" }));
    expect(screen.getByRole("tab", { name: "Fichiers" })).toHaveAttribute("aria-selected", "true");
    expect(await screen.findByLabelText("méthode.pdf", { selector: "object" })).toHaveAttribute(
      "data",
      "blob:tavro/2#page=2",
    );
  });
});
