import { describe, expect, it } from "vitest";
import { plainText, readBlocks } from "./courseDocument";

const text = [{ t: "text", text: "a" }];

function nested(levels: number): unknown[] {
  let blocks: unknown[] = [{ t: "rule" }];
  for (let i = 1; i < levels; i++) blocks = [{ t: "box", kind: "centre", c: blocks }];
  return blocks;
}

describe("the document model", () => {
  it.each([
    [[{ t: "video" }], "bloc inconnu : video"],
    [[{ t: "paragraph", c: [{ t: "link" }] }], "élément de texte inconnu : link"],
    [[{ t: "heading", level: 4, number: "1", anchor: "a", c: text }], "niveau de titre inconnu"],
    [
      [{ t: "table", align: ["left", "middle"], head: [], rows: [] }],
      "alignement inconnu : middle",
    ],
    [[{ t: "box", kind: "note", c: [] }], "encadré inconnu : note"],
    [
      [{ t: "table", align: ["left", "right"], head: [text, text, text], rows: [] }],
      "tableau aux colonnes inégales",
    ],
    [
      [{ t: "table", align: ["left", "right"], head: [], rows: [[text]] }],
      "tableau aux colonnes inégales",
    ],
    [[{ t: "table", align: [], head: [], rows: [] }], "tableau aux colonnes inégales"],
    [[{ t: "list", ordered: true, start: -1, items: [] }], "entier positif attendu"],
    [nested(25), "blocs trop imbriqués"],
  ])("refuses %j", (blocks, reason) => {
    expect(() => readBlocks(blocks)).toThrow(`Réponse inattendue du moteur : ${reason}.`);
  });

  it("reads a table without a header row and a document 24 levels deep", () => {
    const table = readBlocks([
      { t: "table", align: ["center", "default"], head: [], rows: [[text, text]] },
    ]);
    expect(table[0]).toMatchObject({ t: "table", head: [], align: ["center", "default"] });
    expect(readBlocks(nested(24))).toHaveLength(1);
  });

  it("refuses inline content nested 25 levels deep", () => {
    let c: unknown[] = text;
    for (let i = 1; i < 25; i++) c = [{ t: "emph", c }];
    expect(() => readBlocks([{ t: "paragraph", c }])).toThrow("texte trop imbriqué");
  });

  it("gives plain text: a break as a space, a formula as its TeX", () => {
    const [block] = readBlocks([
      {
        t: "paragraph",
        c: [
          { t: "text", text: "a" },
          { t: "strong", c: [{ t: "emph", c: [{ t: "text", text: "b" }] }] },
          { t: "break" },
          { t: "math", tex: "x^2" },
        ],
      },
    ]);
    expect(block?.t === "paragraph" && plainText(block.c)).toBe("ab x^2");
  });
});
