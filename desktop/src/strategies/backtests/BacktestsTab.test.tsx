import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../foundation/apiError";
import { detailJson, reportJson, runSummaryJson } from "../strategyFixtures";
import { readStrategyDetail } from "../strategyRecords";
import { BacktestsTab } from "./BacktestsTab";

type Answer = unknown | ApiError | (() => unknown);
const answers = new Map<string, Answer>();
const sent: { method: string; path: string; body: unknown }[] = [];
const reads: string[] = [];

vi.mock("../../foundation/service", () => {
  const answer = async (key: string) => {
    const found = answers.has(key) ? answers.get(key) : new ApiError("Adresse inconnue.", 404);
    const value = typeof found === "function" ? found() : found;
    if (value instanceof ApiError) throw value;
    return structuredClone(value);
  };
  return {
    apiClient: {
      getJson: (path: string) => {
        reads.push(path);
        return answer(path);
      },
      sendJson: (method: string, path: string, body: unknown) => {
        sent.push({ method, path, body });
        return answer(`${method} ${path}`);
      },
    },
  };
});

const STRATEGY = "st_0000000000000001";
const RUNS = `/api/rules/strategies/${STRATEGY}/runs`;

/** Testing Library folds no-break spaces into plain ones when it reads an element's text. */
const folded = (text: string) => text.replace(/[\u00a0\u202f]/g, " ");
const row = () => within(screen.getByRole("listbox")).getByRole("option");

function runJson(overrides: Record<string, unknown> = {}) {
  return { ...runSummaryJson(), description: [], result: null, ...overrides };
}

function renderTab(runs: unknown[] = [], overrides: Record<string, unknown> = {}) {
  const detail = readStrategyDetail(detailJson({ runs, ...overrides }));
  const onChanged = vi.fn();
  const view = render(
    <BacktestsTab detail={detail} active onChanged={onChanged} onOpenLive={vi.fn()} />,
  );
  return { ...view, onChanged };
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

beforeEach(() => {
  answers.clear();
  sent.length = 0;
  reads.length = 0;
});

describe("the form", () => {
  it("stands alone without runs, helps with the focused control and launches normalised", async () => {
    const user = userEvent.setup();
    answers.set(
      `POST ${RUNS}`,
      () =>
        new ApiError("La période n'est pas proposée.", 422, {
          issues: [{ path: "years", message: "Choisis une période proposée." }],
        }),
    );
    renderTab([], { status: "draft", strategyType: "hybrid" });

    expect(screen.getByRole("heading", { name: "Nouveau backtest · v2, brouillon" })).toBeVisible();
    expect(screen.getByText(/Stratégie hybride : en attendant le juge IA/)).toBeVisible();
    expect(screen.getByText(/fige cette version : ses règles ne changeront plus/)).toBeVisible();
    expect(screen.queryByRole("button", { name: "Annuler" })).toBeNull();
    expect(screen.getByText("Moteur seul, sans IA : aucun appel payant.")).toBeVisible();
    expect(screen.getByRole("button", { name: "2\u00a0ans" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    expect(screen.getByRole("button", { name: "6\u00a0mois" })).toBeVisible();

    const capital = screen.getByLabelText("Capital fictif");
    await user.clear(capital);
    await user.type(capital, "5");
    expect(screen.getByText(/Un capital fictif, de 100 à 100 000 000 USDC/)).toBeVisible();
    await user.selectOptions(screen.getByLabelText("Vérification"), "0");
    expect(
      screen.getByText(
        "Toute la période sert à la construction : rien ne juge la stratégie hors échantillon.",
      ),
    ).toBeVisible();
    await user.click(screen.getByRole("button", { name: "1\u00a0an" }));
    expect(capital).toHaveValue(100);

    await user.click(screen.getByRole("button", { name: "Lancer le backtest" }));
    expect(sent).toEqual([
      {
        method: "POST",
        path: RUNS,
        body: { version: 2, years: 1, capital: 100, verificationPct: 0 },
      },
    ]);
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "La période n'est pas proposée : Choisis une période proposée.",
    );
    expect(screen.getByRole("button", { name: "1\u00a0an" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
  });

  it("records a launched run first, selects it and tells the page", async () => {
    const user = userEvent.setup();
    const launched = runJson({
      runId: "ru_new",
      status: "running",
      finishedAt: null,
      progress: { phase: "Lecture de l'historique", share: null, kept: 0 },
    });
    answers.set(`POST ${RUNS}`, launched);
    const { onChanged } = renderTab([runSummaryJson()]);
    await user.click(screen.getByRole("button", { name: "+ Nouveau" }));
    expect(screen.getByRole("button", { name: "Annuler" })).toBeVisible();
    await user.click(screen.getByRole("button", { name: "Lancer le backtest" }));

    await screen.findByRole("heading", { name: "Backtest en cours · 2\u00a0ans" });
    const options = within(screen.getByRole("listbox")).getAllByRole("option");
    expect(options).toHaveLength(2);
    expect(options[0]).toHaveAttribute("aria-selected", "true");
    expect(options[0]).toHaveFocus();
    expect(options[0]).toHaveTextContent("en cours");
    expect(options[0]).toHaveTextContent("Lecture de l'historique");
    expect(screen.getByRole("heading", { name: "Backtest en cours · 2\u00a0ans" })).toBeVisible();
    expect(onChanged).toHaveBeenCalledTimes(1);
  });
});

describe("the progress panel", () => {
  it.each([
    [
      { phase: "Lecture de l'historique · Funding", share: 0.42, kept: 1234 },
      "Lecture de l'historique · 1\u202f234 entrées de funding gardées",
      "en cours · 42\u00a0%",
    ],
    [
      { phase: "Rejeu de la stratégie", share: 0.9, kept: 52000 },
      "Rejeu de la stratégie · 52\u202f000 bougies gardées",
      "en cours · 90\u00a0%",
    ],
    [{ phase: "Rejeu de la stratégie", share: null, kept: 0 }, "Rejeu de la stratégie", "en cours"],
  ])("reads %j as %s", (progress, status, state) => {
    const createdAt = Date.UTC(2026, 2, 5, 14, 7, 9);
    renderTab([
      runSummaryJson({
        status: "running",
        finishedAt: null,
        createdAt,
        request: { years: 0.5, capital: 12500.5, verificationPct: 0 },
        progress,
      }),
    ]);
    const panel = screen.getByRole("region", { name: "Backtest en cours · 6\u00a0mois" });
    expect(within(panel).getByRole("status")).toHaveTextContent(folded(status));
    const steps = within(panel).getByRole("list", { name: "Étapes" });
    expect(steps.querySelector("[aria-current='step']")).toHaveTextContent(
      status.startsWith("Rejeu") ? "Rejeu de la stratégie" : "Lecture de l'historique",
    );
    expect(
      screen.getByText(
        folded(
          "v2 · capital fictif 12\u202f500,50 USDC · sans vérification · lancé le 05/03/2026 à 14:07",
        ),
      ),
    ).toBeVisible();
    expect(row()).toHaveTextContent(folded(state));
    expect(row()).toHaveTextContent(folded("v2 · 6\u00a0mois · sans vérification"));
  });
});

describe("run rows", () => {
  it("read a run without verification by its whole period, and a failed one by its error", () => {
    const overall = { ...reportJson(), returnPct: -1.234, expectancyR: null, trades: 1 };
    renderTab([
      runSummaryJson({ request: { years: 1, capital: 10000, verificationPct: 0 }, overall }),
      runSummaryJson({ runId: "ru_failed", status: "failed", error: "" }),
    ]);
    const [whole, failed] = within(screen.getByRole("listbox")).getAllByRole("option");
    expect(whole).toHaveTextContent(
      folded("v2 · 1\u00a0an · sans vérification−1,23\u00a0% · – · 1 trade · toute la période"),
    );
    expect(whole?.querySelector(".is-down")).toHaveTextContent(folded("−1,23\u00a0%"));
    expect(failed).toHaveTextContent("interrompu");
    expect(failed).toHaveTextContent("Le backtest n'a pas abouti.");
  });
});

describe("the rail", () => {
  it("moves through the runs with the arrows, Home and End", async () => {
    const user = userEvent.setup();
    const at = Date.UTC(2026, 2, 5, 14, 0);
    renderTab(
      ["a", "b", "c"].map((id, index) =>
        runSummaryJson({ runId: `ru_${id}`, status: "failed", createdAt: at - index * 3_600_000 }),
      ),
    );
    const options = within(screen.getByRole("listbox", { name: "Backtests" })).getAllByRole(
      "option",
    );
    const selected = () => options.findIndex((o) => o.getAttribute("aria-selected") === "true");
    options[0]?.focus();
    await user.keyboard("{ArrowDown}");
    expect(selected()).toBe(1);
    expect(options[1]).toHaveFocus();
    await user.keyboard("{End}");
    expect(selected()).toBe(2);
    await user.keyboard("{ArrowDown}");
    expect(selected()).toBe(2);
    await user.keyboard("{Home}");
    expect(selected()).toBe(0);
    expect(options[0]).toHaveFocus();
  });
});

describe("following a running run", () => {
  const running = runSummaryJson({
    status: "running",
    finishedAt: null,
    progress: { phase: "Rejeu de la stratégie", share: 0.5, kept: 10 },
  });
  const path = `${RUNS}/ru_0000000000000001`;
  const follows = () => reads.filter((read) => read === path).length;

  it("stops following a run the service no longer has, drops it and refreshes the page", async () => {
    vi.useFakeTimers();
    answers.set(path, new ApiError("Backtest introuvable.", 404));
    const { onChanged } = renderTab([running]);
    expect(follows()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(follows()).toBe(1);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByRole("heading", { name: /Nouveau backtest/ })).toBeVisible();
    expect(onChanged).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(follows()).toBe(1);
  });

  it("backs off after other failures instead of reading every 1500 ms", async () => {
    vi.useFakeTimers();
    answers.set(path, new ApiError("Le serveur de Tavro ne répond pas.", null));
    renderTab([running]);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(follows()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(follows()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(follows()).toBe(2);
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(follows()).toBe(3);
    // Still shown as running, silently.
    expect(row()).toHaveTextContent(folded("en cours · 50\u00a0%"));
  });

  it("reads every 1500 ms while running and keeps a finished reading over a stale one", async () => {
    vi.useFakeTimers();
    answers.set(
      path,
      runJson({
        status: "running",
        finishedAt: null,
        progress: { phase: "Rejeu de la stratégie", share: 0.8, kept: 10 },
      }),
    );
    const { onChanged } = renderTab([running]);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(row()).toHaveTextContent(folded("en cours · 80\u00a0%"));
    answers.set(path, runJson({ status: "failed", error: "Historique introuvable." }));
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(follows()).toBe(2);
    expect(screen.getByRole("heading", { name: "Backtest interrompu · 2\u00a0ans" })).toBeVisible();
    expect(screen.getAllByText("Historique introuvable.")).toHaveLength(2);
    expect(onChanged).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(6000));
    expect(follows()).toBe(2);
    fireEvent.click(screen.getByRole("button", { name: "Relancer avec ces réglages" }));
    expect(screen.getByLabelText("Capital fictif")).toHaveValue(10000);
  });
});
