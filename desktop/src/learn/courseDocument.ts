import { array, field, flag, number, oneOf, text, unexpected } from "../foundation/readers";

// The course's document model: blocks holding inline content, read strictly.

export type Inline =
  | { readonly t: "text"; readonly text: string }
  | { readonly t: "strong" | "emph"; readonly c: readonly Inline[] }
  | { readonly t: "math"; readonly tex: string }
  | { readonly t: "break" };

export type Align = "left" | "center" | "right" | "default";
export type BoxKind = "encadre" | "avertissement" | "centre";

export type Block =
  | {
      readonly t: "heading";
      readonly level: 2 | 3;
      readonly number: string;
      readonly anchor: string;
      readonly c: readonly Inline[];
    }
  | { readonly t: "paragraph"; readonly c: readonly Inline[] }
  | {
      readonly t: "list";
      readonly ordered: boolean;
      readonly start: number;
      readonly items: readonly (readonly Block[])[];
    }
  | {
      readonly t: "table";
      readonly align: readonly Align[];
      readonly head: readonly (readonly Inline[])[];
      readonly rows: readonly (readonly (readonly Inline[])[])[];
    }
  | { readonly t: "math"; readonly tex: string }
  | { readonly t: "box"; readonly kind: BoxKind; readonly c: readonly Block[] }
  | { readonly t: "rule" };

const MAX_DEPTH = 24;

export function count(value: unknown): number {
  const n = number(value);
  if (!Number.isInteger(n) || n < 0) throw unexpected("entier positif attendu");
  return n;
}

function kind(value: unknown): string {
  return text(field(value, "t"));
}

export function readInline(value: unknown, depth = 1): Inline[] {
  if (depth > MAX_DEPTH) throw unexpected("texte trop imbriqué");
  return array(value).map((element) => {
    const t = kind(element);
    switch (t) {
      case "text":
        return { t, text: text(field(element, "text")) };
      case "strong":
      case "emph":
        return { t, c: readInline(field(element, "c"), depth + 1) };
      case "math":
        return { t, tex: text(field(element, "tex")) };
      case "break":
        return { t };
      default:
        throw unexpected(`élément de texte inconnu : ${t}`);
    }
  });
}

function readTable(value: unknown): Block {
  const align = array(field(value, "align")).map((a) => {
    const shown = typeof a === "string" ? a : JSON.stringify(a);
    return oneOf(a, ["left", "center", "right", "default"], `alignement inconnu : ${shown}`);
  });
  const head = array(field(value, "head")).map((cell) => readInline(cell));
  const rows = array(field(value, "rows")).map((row) => array(row).map((cell) => readInline(cell)));
  const uneven =
    align.length === 0 ||
    (head.length > 0 && head.length !== align.length) ||
    rows.some((row) => row.length !== align.length);
  if (uneven) throw unexpected("tableau aux colonnes inégales");
  return { t: "table", align, head, rows };
}

function readBlock(value: unknown, depth: number): Block {
  const t = kind(value);
  switch (t) {
    case "heading": {
      const level = field(value, "level");
      if (level !== 2 && level !== 3) throw unexpected("niveau de titre inconnu");
      return {
        t,
        level,
        number: text(field(value, "number")),
        anchor: text(field(value, "anchor")),
        c: readInline(field(value, "c")),
      };
    }
    case "paragraph":
      return { t, c: readInline(field(value, "c")) };
    case "list":
      return {
        t,
        ordered: flag(field(value, "ordered")),
        start: count(field(value, "start")),
        items: array(field(value, "items")).map((item) => readBlocks(item, depth + 1)),
      };
    case "table":
      return readTable(value);
    case "math":
      return { t, tex: text(field(value, "tex")) };
    case "box": {
      const raw = field(value, "kind");
      const shown = typeof raw === "string" ? raw : JSON.stringify(raw);
      return {
        t,
        kind: oneOf(raw, ["encadre", "avertissement", "centre"], `encadré inconnu : ${shown}`),
        c: readBlocks(field(value, "c"), depth + 1),
      };
    }
    case "rule":
      return { t };
    default:
      throw unexpected(`bloc inconnu : ${t}`);
  }
}

export function readBlocks(value: unknown, depth = 1): Block[] {
  if (depth > MAX_DEPTH) throw unexpected("blocs trop imbriqués");
  return array(value).map((b) => readBlock(b, depth));
}

/** Inline content as plain text: a break is a space, a formula its TeX. */
export function plainText(content: readonly Inline[]): string {
  return content
    .map((e) => {
      switch (e.t) {
        case "text":
          return e.text;
        case "strong":
        case "emph":
          return plainText(e.c);
        case "math":
          return e.tex;
        case "break":
          return " ";
      }
      return "";
    })
    .join("");
}
