import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const client = vi.hoisted(() => ({
  getJson: vi.fn(),
  sendJson: vi.fn(),
  uploadFile: vi.fn(),
}));
vi.mock("../../foundation/service", () => ({ apiClient: client }));

import { overviewJson, templateJson } from "../journalFixtures";
import { readOverview } from "../journalRecords";
import { ImportsPanel } from "./ImportsPanel";
import { checkJson, commitJson, fileJson, limitsJson } from "./importFixtures";

const overview = readOverview(overviewJson());
let imports: unknown[] = [];

function answerReads() {
  client.getJson.mockImplementation(async (path: string) => {
    if (path === "/api/journal/files") return { files: [], limits: limitsJson() };
    if (path === "/api/journal/files/library") return { files: [] };
    if (path === "/api/journal/imports") return { imports };
    throw new Error(`unexpected read ${path}`);
  });
}

function open(onReload = vi.fn(), onShowImported = vi.fn()) {
  render(
    <ImportsPanel
      overview={overview}
      refresh={0}
      timeZone="Europe/Paris"
      onClose={() => undefined}
      onReload={onReload}
      onShowImported={onShowImported}
    />,
  );
  return { onReload, onShowImported };
}

async function upload(size = 40) {
  await screen.findByText(/au plus ; un PDF de 20 pages au plus/);
  const file = new File(["x".repeat(size)], "trades.csv", { type: "text/csv" });
  fireEvent.change(screen.getByLabelText("Fichier à importer"), { target: { files: [file] } });
}

const puts = () => client.sendJson.mock.calls.filter(([method]) => method === "PUT");

describe("the imports panel", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    imports = [];
    answerReads();
  });
  afterEach(cleanup);

  it("maps a file with the code's suggestion, checks it, imports the checked revision and undoes it", async () => {
    client.uploadFile.mockResolvedValue(fileJson());
    client.sendJson.mockImplementation(
      async (method: string, path: string, body: { revision?: number }) => {
        if (method === "PUT")
          return { ...fileJson({ revision: body.revision }), check: checkJson() };
        if (path.endsWith("/commit")) return commitJson();
        if (path.endsWith("/undo"))
          return { ...commitJson().import, undone: true, undoable: false };
        throw new Error(`unexpected ${method} ${path}`);
      },
    );
    const { onReload, onShowImported } = open();
    await upload();
    await waitFor(() => expect(client.uploadFile).toHaveBeenCalled());
    expect(client.uploadFile.mock.calls[0]?.slice(0, 3)).toEqual([
      "/api/journal/files",
      expect.any(File),
      "trades.csv",
    ]);

    const mapping = await screen.findByRole("table", {
      name: "Correspondance entre les champs du modèle et les colonnes du fichier",
    });
    expect(within(mapping).getByLabelText("Actif")).toHaveValue("1");
    expect(within(mapping).getByLabelText("Date de chaque entrée")).toHaveValue("0");
    expect(screen.getByText("ex. BTC ; ETH")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Importer en brouillon" })).toBeDisabled();

    await screen.findByText("Vérifié par le code");
    expect(screen.getByText("2 lignes · 1 prête · 1 sautée, avec un problème")).toBeInTheDocument();
    const first = screen.getByRole("table", {
      name: "Les premières entrées, telles qu'elles seront créées",
    });
    expect(within(first).getByText("+2,0 R ▲")).toBeInTheDocument();
    expect(within(first).getByText("✗ · « hier » n'est pas une date lisible.")).toBeInTheDocument();
    expect(
      screen.getByText("Ligne 3 · colonne A : « hier » n'est pas une date lisible."),
    ).toBeInTheDocument();
    expect(puts()).toHaveLength(1);
    expect(puts()[0]?.[2]).toMatchObject({
      revision: 1,
      templateId: "jt_0000000000000001",
      eventColumn: 0,
      timeZone: "Europe/Paris",
    });

    fireEvent.click(screen.getByRole("button", { name: "Importer 1 entrée en brouillon" }));
    await screen.findByText(
      /1 entrée importée en brouillon depuis « trades.csv » ; 1 ligne sautée, avec un problème\. Import du/,
    );
    expect(client.sendJson).toHaveBeenCalledWith(
      "POST",
      "/api/journal/files/jf_0000000000000001/commit",
      { revision: 1 },
    );
    expect(onReload).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("button", { name: "Annuler l'import" }));
    await screen.findByText(
      "Import annulé : ses entrées et les valeurs qu'il avait ajoutées sont retirées.",
    );
    expect(client.sendJson).toHaveBeenCalledWith(
      "POST",
      "/api/journal/imports/ji_0000000000000001/undo",
      {},
    );
    expect(screen.queryByRole("button", { name: "Enregistrer les brouillons" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Voir les entrées importées" }));
    expect(onShowImported).toHaveBeenCalled();
  });

  it("shows and imports only the newest plan's check when an older answer lands late", async () => {
    client.uploadFile.mockResolvedValue(fileJson());
    let releaseFirst: (v: unknown) => void = () => undefined;
    client.sendJson.mockImplementation(
      (method: string, path: string, body: { revision: number; eventColumn: number | null }) => {
        if (method === "PUT" && body.revision === 1)
          return new Promise((resolve) => {
            releaseFirst = resolve;
          });
        if (method === "PUT")
          return Promise.resolve({
            ...fileJson({ revision: body.revision }),
            check: checkJson({ ready: 2, skipped: 0, problemCount: 0, problems: [] }),
          });
        if (path.endsWith("/commit")) return Promise.resolve(commitJson());
        return Promise.reject(new Error(`unexpected ${method} ${path}`));
      },
    );
    open();
    await upload();
    await waitFor(() => expect(puts()).toHaveLength(1));
    // The user changes the plan while the first check is still out.
    fireEvent.change(screen.getByLabelText("Date de chaque entrée"), { target: { value: "" } });
    await screen.findByText("2 lignes · 2 prêtes");
    expect(puts()[1]?.[2]).toMatchObject({ revision: 2, eventColumn: null });
    releaseFirst({ ...fileJson({ revision: 1 }), check: checkJson() });
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.getByText("2 lignes · 2 prêtes")).toBeInTheDocument();
    expect(screen.queryByText("2 lignes · 1 prête · 1 sautée, avec un problème")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Importer 2 entrées en brouillon" }));
    await waitFor(() =>
      expect(client.sendJson).toHaveBeenCalledWith(
        "POST",
        "/api/journal/files/jf_0000000000000001/commit",
        { revision: 2 },
      ),
    );
  });

  it("places a refused plan's issues on their rows and keeps the import off", async () => {
    client.uploadFile.mockResolvedValue(fileJson());
    const { ApiError } = await import("../../foundation/apiError");
    client.sendJson.mockRejectedValue(
      new ApiError("Le plan d'import ne convient pas.", 422, {
        issues: [
          { path: "mapping.f00000001", message: "Cette colonne n'est pas dans le fichier." },
        ],
      }),
    );
    open();
    await upload();
    await screen.findByText("1 problème dans la correspondance, indiqué à sa ligne.");
    expect(screen.getByText("Cette colonne n'est pas dans le fichier.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Importer en brouillon" })).toBeDisabled();
  });

  it("refuses a file above the limit before sending it", async () => {
    open();
    await upload(1001);
    expect(
      await screen.findByText("trades.csv : 1 001 o, au-delà de 1 000 o par fichier."),
    ).toBeInTheDocument();
    expect(client.uploadFile).not.toHaveBeenCalled();
  });

  it("lists the imports made and undoes one after asking", async () => {
    imports = [
      commitJson().import,
      { ...commitJson().import, id: "ji_0000000000000002", label: "vieux.csv", undoable: false },
    ];
    client.sendJson.mockResolvedValue({ ...commitJson().import, undone: true, undoable: false });
    const { onReload } = open();
    await screen.findByText(
      /vieux\.csv · Fichier · .* · 1 entrée · ne s'annule plus en un clic : une de ses entrées a changé/,
    );
    const undo = screen.getAllByRole("button", { name: "Annuler l'import" });
    expect(undo).toHaveLength(1);
    fireEvent.click(undo[0] as HTMLElement);
    const ask = screen.getByRole("alertdialog", { name: "Annuler l'import" });
    expect(
      within(ask).getByText(
        "Annuler l'import « trades.csv » ? Ses 1 entrée sont retirées du journal.",
      ),
    ).toBeInTheDocument();
    fireEvent.click(within(ask).getByRole("button", { name: "Annuler l'import" }));
    await screen.findByText("Import « trades.csv » annulé.");
    expect(onReload).toHaveBeenCalled();
  });

  it("takes the new template's suggestion when the template changes", async () => {
    const idea = { ...templateJson(), id: "jt_0000000000000002", name: "Idée" };
    idea.latest = { ...idea.latest, templateId: idea.id, name: "Idée" };
    const two = readOverview({ ...overviewJson(), templates: [templateJson(), idea] });
    const ideaFile = fileJson({
      templateId: idea.id,
      targets: [{ fieldId: "f00000009", label: "L'idée", type: "text", role: "note" }],
      suggested: {
        templateId: idea.id,
        mapping: { f00000009: { column: 1 } },
        eventColumn: null,
        tagsColumn: null,
        source: "code",
      },
    });
    client.uploadFile.mockResolvedValue(fileJson());
    client.getJson.mockImplementation(async (path: string) => {
      if (path.startsWith("/api/journal/files/jf_")) return ideaFile;
      if (path === "/api/journal/files") return { files: [], limits: limitsJson() };
      if (path === "/api/journal/files/library") return { files: [] };
      return { imports: [] };
    });
    client.sendJson.mockImplementation(
      async (_m: string, _p: string, body: { revision: number }) => ({
        ...fileJson({ revision: body.revision }),
        check: checkJson(),
      }),
    );
    render(
      <ImportsPanel
        overview={two}
        refresh={0}
        timeZone="UTC"
        onClose={() => undefined}
        onReload={() => undefined}
        onShowImported={() => undefined}
      />,
    );
    await upload();
    await screen.findByText("Vérifié par le code");
    fireEvent.change(screen.getByLabelText("Modèle des entrées"), { target: { value: idea.id } });
    await screen.findByLabelText("L'idée");
    expect(client.getJson).toHaveBeenCalledWith(
      "/api/journal/files/jf_0000000000000001?templateId=jt_0000000000000002&sheet=0&headerRow=1",
      undefined,
    );
    expect(screen.getByLabelText("L'idée")).toHaveValue("1");
    expect(screen.queryByLabelText("Actif")).toBeNull();
    await waitFor(() => expect(puts()).toHaveLength(2));
    expect(puts()[1]?.[2]).toMatchObject({
      templateId: idea.id,
      mapping: { f00000009: { column: 1, transform: null } },
      eventColumn: null,
    });
  });
});
