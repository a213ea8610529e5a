import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { changedParts } from "../templates/HistoryList";
import { CapturesField } from "./CapturesField";

const uploads: string[] = [];
vi.mock("../../foundation/service", () => ({
  apiClient: {
    uploadFile: async (_path: string, _bytes: Blob, name: string) => {
      uploads.push(name);
      return {
        id: `ja_000000000000000${uploads.length}`,
        name,
        mediaType: "image/gif",
        width: 1,
        height: 1,
        bytes: 3,
      };
    },
    readBlob: () => new Promise(() => {}),
  },
}));

afterEach(cleanup);

describe("the captures field", () => {
  it("uploads what fits, says the field is full for the rest, and names a GIF as one", async () => {
    const onChange = vi.fn();
    render(
      <CapturesField
        label="Graphique"
        ids={[]}
        max={1}
        maxBytes={1000}
        readOnly={false}
        onChange={onChange}
      />,
    );
    const files = [
      new File(["GIF"], "ecran.png", { type: "image/gif" }),
      new File(["PNG"], "deux.png", { type: "image/png" }),
      new File(["%PDF"], "releve.pdf", { type: "application/pdf" }),
    ];
    await act(async () => {
      fireEvent.change(screen.getByLabelText("Choisir des captures pour Graphique"), {
        target: { files },
      });
    });
    // Without a canvas the GIF goes unreduced: its name takes its real type.
    expect(uploads).toEqual(["ecran.gif"]);
    expect(onChange).toHaveBeenCalledWith(["ja_0000000000000001"]);
    expect(screen.getByText("deux.png : ce champ est plein.")).toBeInTheDocument();
    expect(
      screen.getByText("releve.pdf : seulement des captures, en PNG, JPEG, GIF ou WebP."),
    ).toBeInTheDocument();
  });
});

describe("a history record's changed parts", () => {
  it("names fields by label, other paths by their words, each once", () => {
    const labels: Record<string, string> = { f00000001: "Actif" };
    const record = {
      changes: [
        "values.f00000001",
        "values.f0000dead",
        "values.f00000001",
        "links.strategy",
        "eventMs",
        "tags",
      ].map((path) => ({ path, before: null, after: null })),
    };
    expect(changedParts(record, (id) => labels[id] ?? null)).toBe(
      "Actif, champ retiré, stratégie liée, date, étiquettes",
    );
  });
});
