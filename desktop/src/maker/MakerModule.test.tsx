import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/apiError";
import { agentStateJson, detailJson, summaryJson } from "../strategies";
import { MakerModule } from "./MakerModule";

type Answer = unknown | ApiError;
const answers = new Map<string, Answer>();
const calls: string[] = [];

vi.mock("../foundation/service", () => {
  const answer = async (key: string) => {
    calls.push(key);
    const found = answers.has(key) ? answers.get(key) : new ApiError("Adresse inconnue.", 404);
    if (found instanceof ApiError) throw found;
    return structuredClone(found);
  };
  return {
    apiClient: {
      getJson: (path: string) => answer(path),
      sendJson: (method: string, path: string) => answer(`${method} ${path}`),
      readBlob: async () => new Blob(),
    },
  };
});

const conversationPath = "/api/rules/strategies/st_1/agent";

function renderMaker(target: string | null) {
  const props = {
    active: true,
    open: target === null ? null : { target, sequence: 1 },
    navigate: vi.fn(),
    report: vi.fn(),
    id: "maker" as const,
  };
  return render(<MakerModule {...props} />);
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

beforeEach(() => {
  answers.clear();
  calls.length = 0;
  localStorage.clear();
  // A wide window: the sheet starts open.
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1400 });
  answers.set("/api/rules/strategies", {
    strategies: [summaryJson({ strategyId: "st_1", name: "Rebond", status: "draft" })],
  });
  answers.set("/api/rules/templates", { templates: [], disclaimer: "" });
});

describe("the home", () => {
  it("asks for the name before anything is created, and sends nothing without a text", async () => {
    renderMaker(null);
    const message = await screen.findByLabelText("Ta stratégie, pour l'agent");
    await userEvent.type(message, "RSI sous 30{Enter}");
    expect(await screen.findByText("Donne d'abord un nom à ta stratégie.")).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText("Nom de ta stratégie"));
    await userEvent.clear(message);
    await userEvent.type(screen.getByLabelText("Nom de ta stratégie"), "Ma stratégie{Enter}");
    expect(document.activeElement).toBe(message);
    await userEvent.keyboard("{Enter}");
    expect(calls.filter((call) => call.startsWith("POST"))).toEqual([]);
  });
});

describe("a navigation request", () => {
  it("warns when its strategy is not in the list and shows the home", async () => {
    renderMaker("st_9");
    expect(await screen.findByText(/^Cette stratégie est introuvable /u)).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Fais ta stratégie." })).toBeTruthy();
  });
});

describe("a navigation request with a prefill", () => {
  it("writes its text and a free name into the home's composer, replacing the previous one", async () => {
    const props = {
      active: true,
      open: { target: "", sequence: 1, prefill: { name: "Rebond", text: "Règle du journal" } },
      navigate: vi.fn(),
      report: vi.fn(),
      id: "maker" as const,
    };
    const view = render(<MakerModule {...props} />);
    const message = (await screen.findByLabelText(
      "Ta stratégie, pour l'agent",
    )) as HTMLTextAreaElement;
    expect(message.value).toBe("Règle du journal");
    // "Rebond" is taken: once the list is read, the suggested name becomes free.
    const name = screen.getByLabelText("Nom de ta stratégie") as HTMLInputElement;
    await vi.waitFor(() => expect(name.value).toBe("Rebond (2)"));
    await userEvent.type(message, " et mes mots");
    view.rerender(
      <MakerModule
        {...props}
        open={{ target: "", sequence: 2, prefill: { name: "Autre", text: "Autre règle" } }}
      />,
    );
    expect(message.value).toBe("Autre règle\n\net mes mots");
    expect(name.value).toBe("Autre");
  });
});

describe("the workshop", () => {
  it("reads again every 1500 ms while the turn runs and shows only three failures in a row", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    answers.set(
      conversationPath,
      agentStateJson({ turn: { status: "running", phase: "Lecture", startedAt: 1, error: null } }),
    );
    renderMaker("st_1");
    const reads = () => calls.filter((call) => call === conversationPath).length;
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(reads()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(reads()).toBe(2);
    answers.set(conversationPath, new ApiError("Le moteur ne répond pas.", null));
    await act(() => vi.advanceTimersByTimeAsync(1500));
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(reads()).toBe(4);
    expect(screen.queryByText("Le moteur ne répond pas.")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(screen.getByText("Le moteur ne répond pas.")).toBeTruthy();
    answers.set(conversationPath, agentStateJson());
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(screen.queryByText("Le moteur ne répond pas.")).toBeNull();
    // The turn ended: one more read a moment later, then none.
    await act(() => vi.advanceTimersByTimeAsync(1500));
    const after = reads();
    await act(() => vi.advanceTimersByTimeAsync(6000));
    expect(reads()).toBe(after);
  });

  it("lists the blocking texts of a refused validation", async () => {
    answers.set(
      conversationPath,
      agentStateJson({ readiness: { ready: true, blocking: [] }, versions: [] }),
    );
    answers.set(
      `POST ${conversationPath}/validate`,
      new ApiError("La stratégie n'est pas prête.", 422, {
        error: "La stratégie n'est pas prête.",
        blocking: ["P2 attend la réponse du trader", "Le stop manque."],
      }),
    );
    renderMaker("st_1");
    await userEvent.click(await screen.findByRole("button", { name: "Valider la version 1" }));
    expect(await screen.findByText("Le stop manque.")).toBeTruthy();
    expect(screen.getByText("P2 attend la réponse du trader")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain("La stratégie n'est pas prête.");
  });

  it("gives the agent the rules of a version made from a template", async () => {
    answers.set("/api/rules/strategies", {
      strategies: [
        summaryJson({ strategyId: "st_1", name: "Rebond", status: "locked", latestVersion: 1 }),
      ],
    });
    answers.set(conversationPath, agentStateJson({ events: [], draft: null }));
    answers.set(
      "/api/rules/strategies/st_1",
      detailJson({ strategyId: "st_1", version: 1, lines: ["Entrée A", "Stop B"] }),
    );
    renderMaker("st_1");
    await screen.findByText("L'agent ne connaît pas encore les règles de la version 1.");
    await userEvent.click(screen.getByRole("button", { name: "Les lui donner" }));
    const message = screen.getByLabelText("Ton message à l'agent") as HTMLTextAreaElement;
    await vi.waitFor(() =>
      expect(message.value).toBe(
        "Voici ma stratégie actuelle (version 1) :\n- Entrée A\n- Stop B\n\nJe veux la modifier : ",
      ),
    );
    expect(screen.queryByText("Les lui donner")).toBeNull();
  });
});
