import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../foundation/apiError";
import { ProfileWorkspace } from "./ProfileWorkspace";
import { aiJson, detailJson, validationJson } from "./profileFixtures";

const answers = new Map<string, unknown>();
const sent: { method: string; path: string; body: unknown }[] = [];

vi.mock("../../foundation/service", () => {
  const answer = async (key: string) => {
    if (!answers.has(key)) throw new ApiError("Adresse inconnue.", 404);
    const found = answers.get(key);
    if (found instanceof ApiError) throw found;
    return structuredClone(typeof found === "function" ? found() : found);
  };
  return {
    apiClient: {
      getJson: (path: string) => answer(path),
      sendJson: (method: string, path: string, body: unknown) => {
        sent.push({ method, path, body });
        return answer(`${method} ${path}`);
      },
    },
  };
});

const base = "/api/profiles/pf_1/versions/1";

/** The content of the last save sent. */
function lastSaved() {
  const put = sent.filter((s) => s.method === "PUT").at(-1);
  return (put?.body as { content: unknown } | undefined)?.content;
}

function renderWorkspace() {
  return render(
    <ProfileWorkspace
      profileId="pf_1"
      version={1}
      tab="profil"
      active
      onDirty={() => {}}
      onPickVersion={() => {}}
      onChanged={() => {}}
    />,
  );
}

afterEach(cleanup);
beforeEach(() => {
  answers.clear();
  sent.length = 0;
  answers.set("/api/markets", { directory: [], markets: [] });
  answers.set("POST /api/profiles/validate", validationJson());
});

describe("the profile editor", () => {
  it("saves unsaved content before asking the AI", async () => {
    answers.set(base, detailJson());
    answers.set(`PUT ${base}`, () => detailJson({ content: lastSaved() }));
    answers.set(`POST ${base}/ai/questions`, { ...detailJson(), ai: aiJson("questions") });
    renderWorkspace();
    const summary = await screen.findByLabelText("Ta méthode (4000 caractères au plus)");
    await userEvent.type(summary, " Stop sous le creux.");
    await userEvent.click(screen.getByRole("button", { name: "Demander ses questions à l'IA" }));
    await screen.findByText(/2 question\(s\) ajoutée\(s\) sur 2/);
    const order = sent
      .filter((s) => s.method !== "POST" || !s.path.endsWith("/validate"))
      .map((s) => `${s.method} ${s.path}`);
    expect(order).toEqual([`PUT ${base}`, `POST ${base}/ai/questions`]);
    expect((lastSaved() as { guide: { summary: string } }).guide.summary).toMatch(
      /Stop sous le creux\.$/,
    );
  });

  it("saves with Ctrl+S and says so", async () => {
    answers.set(base, detailJson());
    answers.set(`PUT ${base}`, () => detailJson({ content: lastSaved() }));
    renderWorkspace();
    const name = await screen.findByLabelText("Nom du profil");
    await userEvent.type(name, " bis");
    expect(screen.getByRole("button", { name: "Enregistrer" })).toBeEnabled();
    await act(async () => {
      fireEvent.keyDown(window, { key: "s", ctrlKey: true });
    });
    expect(await screen.findByText("Profil enregistré.")).toBeInTheDocument();
    expect(sent.filter((s) => s.method === "PUT")).toHaveLength(1);
  });

  it("refuses AI steps on a locked version without calling the service", async () => {
    answers.set(base, detailJson({ status: "locked", backtested: true }));
    renderWorkspace();
    await userEvent.click(await screen.findByRole("button", { name: "Demander la reformulation" }));
    expect(
      screen.getByText("Version verrouillée : crée une nouvelle version pour demander à l'IA."),
    ).toBeInTheDocument();
    expect(sent.filter((s) => s.path.includes("/ai/"))).toHaveLength(0);
    expect(screen.getByLabelText("Nom du profil")).toBeDisabled();
  });

  it("lists the failing checks of a refused lock", async () => {
    answers.set(base, detailJson());
    answers.set("POST /api/profiles/validate", validationJson(true));
    answers.set(
      `POST ${base}/lock`,
      new ApiError("La version ne peut pas encore être verrouillée.", 409, {
        error: "La version ne peut pas encore être verrouillée.",
        readiness: [{ id: "backtest", label: "Un backtest est terminé sur ce contenu", ok: false }],
      }),
    );
    renderWorkspace();
    await screen.findByText("Tout est prêt : la version peut être verrouillée.");
    await userEvent.click(screen.getByRole("button", { name: "Verrouiller la version" }));
    await userEvent.click(screen.getByRole("button", { name: "Confirmer le verrou" }));
    expect(await screen.findByText(/○ Un backtest est terminé sur ce contenu/)).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent(
      "La version ne peut pas encore être verrouillée.",
    );
  });
});
