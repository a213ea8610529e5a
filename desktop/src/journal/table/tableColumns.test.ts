import { describe, expect, it } from "vitest";
import type { TemplateField } from "../journalRecords";
import { showAllColumns, shownFields, toggleColumn } from "./tableColumns";

const field = (id: string) => ({ id, label: id, type: "text" }) as TemplateField;
const fields = ["a", "b", "c", "d"].map(field);
const ids = (fs: TemplateField[]) => fs.map((f) => f.id);

describe("table columns", () => {
  it("shows listed fields in order, the others after them, without the hidden", () => {
    expect(ids(shownFields(fields, null))).toEqual(["a", "b", "c", "d"]);
    expect(ids(shownFields(fields, { order: ["c", "gone", "a"], hidden: ["d"] }))).toEqual([
      "c",
      "a",
      "b",
    ]);
  });

  it("becomes no setting once nothing is hidden and no order is set", () => {
    const hidden = toggleColumn(null, "b");
    expect(hidden).toEqual({ hidden: ["b"], order: [] });
    expect(toggleColumn(hidden, "b")).toBeNull();
    expect(showAllColumns({ hidden: ["a", "b"], order: [] })).toBeNull();
    expect(showAllColumns({ hidden: ["a"], order: ["b"] })).toEqual({ hidden: [], order: ["b"] });
  });
});
