import { describe, expect, it } from "vitest";
import type { JournalOverview, TemplateField, TemplateVersion } from "../journalRecords";
import {
  canMove,
  changeType,
  chooseRole,
  formFromVersion,
  isDirty,
  moveField,
  newField,
  roleChoices,
  toDraft,
} from "./templateForm";

const roles: JournalOverview["roles"] = [
  { id: "asset", label: "Actif", types: ["text"] },
  { id: "side", label: "Sens (achat ou vente)", types: ["choice"] },
  { id: "entry_price", label: "Prix d'entrée", types: ["price", "number"] },
  { id: "pnl", label: "Résultat en devise", types: ["number"] },
  { id: "strategy", label: "Stratégie", types: ["strategy"] },
];
const overview = { roles };

function field(id: string, label: string, change: Partial<TemplateField> = {}): TemplateField {
  return {
    id,
    label,
    type: "text",
    role: null,
    required: false,
    archived: false,
    help: null,
    options: null,
    categoryId: null,
    formula: null,
    ...change,
  };
}
function version(fields: TemplateField[]): TemplateVersion {
  return {
    templateId: "jt_1",
    version: 1,
    name: "Trade",
    fields,
    cardFields: [],
    isTrade: false,
    createdMs: 0,
    changeNote: null,
  };
}
const labels = (f: { fields: { label: string }[] }) => f.fields.map((x) => x.label);

describe("the template form", () => {
  const shape = version([
    field("f00000001", "Actif"),
    field("f00000002", "Ancien", { archived: true }),
    field("f00000003", "Entrée", { type: "price", role: "entry_price" }),
    field("f00000004", "Note"),
  ]);
  const start = formFromVersion(shape);

  it("moves a field past archived ones to the nearest live field", () => {
    expect(labels(moveField(start, 2, -1))).toEqual(["Entrée", "Ancien", "Actif", "Note"]);
    expect(labels(moveField(start, 0, 1))).toEqual(["Entrée", "Ancien", "Actif", "Note"]);
    expect(canMove(start, 0, -1)).toBe(false);
    expect(canMove(start, 3, 1)).toBe(false);
    // Above the first live field there is only an archived one: no move.
    const archivedFirst = formFromVersion(
      version([field("f00000009", "Vieux", { archived: true }), field("f00000001", "Actif")]),
    );
    expect(canMove(archivedFirst, 1, -1)).toBe(false);
  });

  it("is dirty after a reorder alone, and sends the new order", () => {
    expect(isDirty(start, formFromVersion(shape))).toBe(false);
    const moved = moveField(start, 3, -1);
    expect(isDirty(start, moved)).toBe(true);
    expect(toDraft(moved).fields.map((f) => f.id)).toEqual([
      "f00000001",
      "f00000002",
      "f00000004",
      "f00000003",
    ]);
    expect(isDirty(start, moveField(moved, 2, 1))).toBe(false);
  });

  it("offers the roles that fit the type, marking those held and side for new fields only", () => {
    const form = { ...start, fields: [...start.fields, newField(start)] };
    const saved = form.fields[0];
    const fresh = form.fields[4];
    if (!saved || !fresh) throw new Error("fields");
    expect(roleChoices(overview, form, saved)).toEqual([
      { id: null, label: "Aucun", disabled: false },
      { id: "asset", label: "Actif", disabled: false },
    ]);
    const price = { ...fresh, type: "price" as const };
    expect(
      roleChoices(overview, { ...form, fields: [...form.fields.slice(0, 4), price] }, price),
    ).toContainEqual({
      id: "entry_price",
      label: "Prix d'entrée (déjà : Entrée)",
      disabled: true,
    });
    const choiceSaved = { ...saved, type: "choice" as const };
    expect(roleChoices(overview, form, choiceSaved)).toContainEqual({
      id: "side",
      label: "Sens (achat ou vente) (un nouveau champ seulement)",
      disabled: true,
    });
    expect(roleChoices(overview, form, { ...fresh, type: "choice" })).toContainEqual({
      id: "side",
      label: "Sens (achat ou vente)",
      disabled: false,
    });
    expect(roleChoices(overview, form, { ...fresh, type: "rating" })).toEqual([
      { id: null, label: "Aucun pour ce type", disabled: true },
    ]);
  });

  it("keeps a role only while it fits, and side replaces the options by long and short", () => {
    const pnl = { ...newField(start), type: "number" as const, role: "pnl" as const };
    expect(changeType(overview, pnl, "price").role).toBeNull();
    expect(changeType(overview, { ...pnl, role: "entry_price" }, "price").role).toBe("entry_price");
    expect(changeType(overview, pnl, "computed")).toMatchObject({ formula: "r", required: false });
    const three = {
      ...newField(start),
      type: "choice" as const,
      options: ["A", "B", "C"].map((label, i) => ({ key: `o${i}`, id: null, label })),
    };
    const side = chooseRole(three, "side");
    expect(side.options.map((o) => [o.id, o.label])).toEqual([
      ["long", "Long"],
      ["short", "Short"],
    ]);
    expect(toDraft({ ...start, fields: [side] }).fields[0]?.options).toEqual([
      { id: "long", label: "Long" },
      { id: "short", label: "Short" },
    ]);
  });
});
