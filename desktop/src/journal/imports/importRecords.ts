import { field, flag, number, oneOf, text, unexpected } from "../../foundation/readers";
import { integer, listOf, object, orNull } from "../../foundation/recordReaders";
import {
  COLORS,
  type Color,
  FIELD_TYPES,
  type FieldType,
  type FieldValue,
  ROLES,
  type Role,
  readFieldValue,
} from "../journalRecords";

// The file import's records, read field by field: a missing key, a wrong type or an unknown
// enumeration value rejects the whole answer.

export const FILE_KINDS = ["csv", "xlsx", "ods", "json", "html", "document"] as const;
export type FileKind = (typeof FILE_KINDS)[number];
export const DOCUMENT_KINDS = ["pdf", "image", "word", "text"] as const;
export type DocumentKind = (typeof DOCUMENT_KINDS)[number];
export const DATE_ORDERS = ["dmy", "mdy", "ymd"] as const;
export type DateOrder = (typeof DATE_ORDERS)[number];
export const DECIMALS = ["comma", "point"] as const;
export type DecimalSeparator = (typeof DECIMALS)[number];

const textOrNull = orNull(text);
const intOrNull = orNull(integer);
const fileKind = (v: unknown) => oneOf(v, FILE_KINDS, "type de fichier inconnu");
const fileSource = (v: unknown) =>
  oneOf(v, ["upload", "library"] as const, "source de fichier inconnu");
const dateOrder = (v: unknown) => oneOf(v, DATE_ORDERS, "ordre des dates inconnu");
const decimal = (v: unknown) => oneOf(v, DECIMALS, "séparateur décimal inconnu");
const documentKind = (v: unknown) => oneOf(v, DOCUMENT_KINDS, "type de document inconnu");
const fieldType = (v: unknown) => oneOf(v, FIELD_TYPES, "type de champ inconnu");
const role = (v: unknown) => oneOf(v, ROLES, "rôle de champ inconnu");
const color = (v: unknown) => oneOf(v, COLORS, "couleur inconnu");

export interface DocumentInfo {
  readonly kind: DocumentKind;
  readonly pages: number | null;
  readonly read: boolean;
  readonly checked: boolean;
  readonly blanked: number;
  readonly more: boolean;
  readonly note: string;
  readonly model: string;
  readonly costUsd: number;
}

function readDocument(v: unknown): DocumentInfo {
  return {
    kind: documentKind(field(v, "kind")),
    pages: intOrNull(field(v, "pages")),
    read: flag(field(v, "read")),
    checked: flag(field(v, "checked")),
    blanked: integer(field(v, "blanked")),
    more: flag(field(v, "more")),
    note: text(field(v, "note")),
    model: text(field(v, "model")),
    costUsd: number(field(v, "costUsd")),
  };
}

export interface ImportFileHeader {
  readonly id: string;
  readonly name: string;
  readonly kind: FileKind;
  readonly source: { kind: "upload" | "library"; strategyId: string | null; fileId: string | null };
  readonly createdMs: number;
  readonly expiresMs: number;
  readonly document: DocumentInfo | null;
}

export function readFileHeader(v: unknown): ImportFileHeader {
  const s = field(v, "source");
  return {
    id: text(field(v, "id")),
    name: text(field(v, "name")),
    kind: fileKind(field(v, "kind")),
    source: {
      kind: fileSource(field(s, "kind")),
      strategyId: textOrNull(field(s, "strategyId")),
      fileId: textOrNull(field(s, "fileId")),
    },
    createdMs: number(field(v, "createdMs")),
    expiresMs: number(field(v, "expiresMs")),
    document: orNull(readDocument)(field(v, "document")),
  };
}

export interface ImportLimits {
  readonly accept: string[];
  readonly maxFileBytes: number;
  readonly maxRows: number;
  readonly maxColumns: number;
  readonly expiresAfterHours: number;
  readonly previewRows: number;
  readonly documents: { maxPages: number; maxChars: number; maxRows: number } | null;
}

export interface FilesState {
  readonly files: ImportFileHeader[];
  readonly limits: ImportLimits;
}

export function readFilesState(v: unknown): FilesState {
  const l = field(v, "limits");
  const d = field(l, "documents");
  return {
    files: listOf(readFileHeader)(field(v, "files")),
    limits: {
      accept: listOf(text)(field(l, "accept")),
      maxFileBytes: number(field(l, "maxFileBytes")),
      maxRows: integer(field(l, "maxRows")),
      maxColumns: integer(field(l, "maxColumns")),
      expiresAfterHours: number(field(l, "expiresAfterHours")),
      previewRows: integer(field(l, "previewRows")),
      documents:
        d === null
          ? null
          : {
              maxPages: integer(field(d, "maxPages")),
              maxChars: integer(field(d, "maxChars")),
              maxRows: integer(field(d, "maxRows")),
            },
    },
  };
}

export interface ColumnTransform {
  readonly dateOrder: DateOrder | null;
  readonly decimal: DecimalSeparator | null;
}

export interface Mapping {
  readonly templateId: string;
  readonly mapping: Record<string, { column: number }>;
  readonly eventColumn: number | null;
  readonly tagsColumn: number | null;
  readonly source: "code" | "agent";
}

function readMapping(v: unknown): Mapping {
  const mapping: Record<string, { column: number }> = {};
  for (const [k, m] of Object.entries(object(field(v, "mapping"))))
    mapping[k] = { column: integer(field(m, "column")) };
  return {
    templateId: text(field(v, "templateId")),
    mapping,
    eventColumn: intOrNull(field(v, "eventColumn")),
    tagsColumn: intOrNull(field(v, "tagsColumn")),
    source: oneOf(
      field(v, "source"),
      ["code", "agent"] as const,
      "origine de correspondance inconnue",
    ),
  };
}

export interface ImportPlan {
  readonly templateId: string;
  readonly sheet: number;
  readonly headerRow: number;
  readonly mapping: Record<string, { column: number; transform: ColumnTransform | null }>;
  readonly eventColumn: number | null;
  readonly tagsColumn: number | null;
  readonly dateOrder: "auto" | DateOrder;
  readonly decimal: "auto" | DecimalSeparator;
  readonly timeZone: string;
  readonly status: "draft";
}

export function readPlan(v: unknown): ImportPlan {
  const mapping: ImportPlan["mapping"] = {};
  for (const [k, m] of Object.entries(object(field(v, "mapping")))) {
    const t = field(m, "transform");
    mapping[k] = {
      column: integer(field(m, "column")),
      transform:
        t === null
          ? null
          : {
              dateOrder: orNull(dateOrder)(field(t, "dateOrder")),
              decimal: orNull(decimal)(field(t, "decimal")),
            },
    };
  }
  const order = field(v, "dateOrder");
  const dec = field(v, "decimal");
  return {
    templateId: text(field(v, "templateId")),
    sheet: integer(field(v, "sheet")),
    headerRow: integer(field(v, "headerRow")),
    mapping,
    eventColumn: intOrNull(field(v, "eventColumn")),
    tagsColumn: intOrNull(field(v, "tagsColumn")),
    dateOrder: order === "auto" ? "auto" : dateOrder(order),
    decimal: dec === "auto" ? "auto" : decimal(dec),
    timeZone: text(field(v, "timeZone")),
    status: oneOf(field(v, "status"), ["draft"] as const, "statut d'import inconnu"),
  };
}

export interface ImportTarget {
  readonly fieldId: string;
  readonly label: string;
  readonly type: FieldType;
  readonly role: Role | null;
}

export interface ImportColumn {
  readonly index: number;
  readonly letter: string;
  readonly header: string;
  readonly samples: string[];
}

export interface RowProblem {
  readonly row: number;
  readonly fieldId: string | null;
  readonly column: string | null;
  readonly message: string;
}

function readProblem(v: unknown): RowProblem {
  return {
    row: integer(field(v, "row")),
    fieldId: textOrNull(field(v, "fieldId")),
    column: textOrNull(field(v, "column")),
    message: text(field(v, "message")),
  };
}

export interface NewValue {
  readonly categoryId: string;
  readonly valueId: string;
  readonly label: string;
  readonly color: Color;
  readonly rows: number;
}

function readNewValue(v: unknown): NewValue {
  return {
    categoryId: text(field(v, "categoryId")),
    valueId: text(field(v, "valueId")),
    label: text(field(v, "label")),
    color: color(field(v, "color")),
    rows: integer(field(v, "rows")),
  };
}

export interface CheckedEntry {
  readonly row: number;
  readonly ready: boolean;
  readonly eventMs: number | null;
  readonly title: string;
  readonly values: Record<string, FieldValue>;
  readonly labels: Record<string, string | string[]>;
  readonly newValues: string[];
  readonly tags: string[];
  readonly computed: {
    r: number | null;
    rNet: number | null;
    resultPct: number | null;
    durationMs: number | null;
  } | null;
  readonly problems: RowProblem[];
}

function readCheckedEntry(v: unknown): CheckedEntry {
  const values: Record<string, FieldValue> = {};
  for (const [k, value] of Object.entries(object(field(v, "values"))))
    values[k] = readFieldValue(value);
  const labels: Record<string, string | string[]> = {};
  for (const [k, label] of Object.entries(object(field(v, "labels"))))
    labels[k] = Array.isArray(label) ? listOf(text)(label) : text(label);
  const c = field(v, "computed");
  const n = orNull(number);
  return {
    row: integer(field(v, "row")),
    ready: flag(field(v, "ready")),
    eventMs: orNull(number)(field(v, "eventMs")),
    title: text(field(v, "title")),
    values,
    labels,
    newValues: listOf(text)(field(v, "newValues")),
    tags: listOf(text)(field(v, "tags")),
    computed:
      c === null
        ? null
        : {
            r: n(field(c, "r")),
            rNet: n(field(c, "rNet")),
            resultPct: n(field(c, "resultPct")),
            durationMs: n(field(c, "durationMs")),
          },
    problems: listOf(readProblem)(field(v, "problems")),
  };
}

export interface ImportCheck {
  readonly rows: number;
  readonly ready: number;
  readonly skipped: number;
  readonly entries: CheckedEntry[];
  readonly problems: RowProblem[];
  readonly problemCount: number;
  readonly newValues: NewValue[];
  readonly timeZone: string;
}

function readCheck(v: unknown): ImportCheck {
  return {
    rows: integer(field(v, "rows")),
    ready: integer(field(v, "ready")),
    skipped: integer(field(v, "skipped")),
    entries: listOf(readCheckedEntry)(field(v, "entries")),
    problems: listOf(readProblem)(field(v, "problems")),
    problemCount: integer(field(v, "problemCount")),
    newValues: listOf(readNewValue)(field(v, "newValues")),
    timeZone: text(field(v, "timeZone")),
  };
}

export interface ImportFile extends ImportFileHeader {
  readonly sheets: {
    index: number;
    name: string;
    rows: number;
    columns: number;
    tooLarge: boolean;
    cutColumns: number;
  }[];
  readonly sheet: number;
  readonly headerRow: number;
  readonly rows: number;
  readonly columns: ImportColumn[];
  readonly preview: (string | null)[][];
  readonly previewRows: number[];
  readonly templateId: string | null;
  readonly targets: ImportTarget[];
  readonly suggested: Mapping | null;
  readonly plan: ImportPlan | null;
  /** The revision of the plan the service keeps (0: none yet). */
  readonly revision: number;
  readonly export: { timeZone: string } | null;
  readonly check: ImportCheck | null;
}

export function readImportFile(v: unknown): ImportFile {
  const e = field(v, "export");
  const c = object(v).check;
  return {
    ...readFileHeader(v),
    sheets: listOf((s) => ({
      index: integer(field(s, "index")),
      name: text(field(s, "name")),
      rows: integer(field(s, "rows")),
      columns: integer(field(s, "columns")),
      tooLarge: flag(field(s, "tooLarge")),
      cutColumns: integer(field(s, "cutColumns")),
    }))(field(v, "sheets")),
    sheet: integer(field(v, "sheet")),
    headerRow: integer(field(v, "headerRow")),
    rows: integer(field(v, "rows")),
    columns: listOf((col) => ({
      index: integer(field(col, "index")),
      letter: text(field(col, "letter")),
      header: text(field(col, "header")),
      samples: listOf(text)(field(col, "samples")),
    }))(field(v, "columns")),
    preview: listOf(listOf(textOrNull))(field(v, "preview")),
    previewRows: listOf(integer)(field(v, "previewRows")),
    templateId: textOrNull(field(v, "templateId")),
    targets: listOf((t) => ({
      fieldId: text(field(t, "fieldId")),
      label: text(field(t, "label")),
      type: fieldType(field(t, "type")),
      role: orNull(role)(field(t, "role")),
    }))(field(v, "targets")),
    suggested: orNull(readMapping)(field(v, "suggested")),
    plan: orNull(readPlan)(field(v, "plan")),
    revision: integer(field(v, "revision")),
    export: e === null ? null : { timeZone: text(field(e, "timeZone")) },
    check: c === undefined ? null : readCheck(c),
  };
}

export interface ImportRecord {
  readonly id: string;
  readonly kind: "file" | "exchange";
  readonly createdMs: number;
  readonly label: string;
  readonly entries: number;
  readonly undoable: boolean;
  readonly undone: boolean;
}

export function readImportRecord(v: unknown): ImportRecord {
  return {
    id: text(field(v, "id")),
    kind: oneOf(field(v, "kind"), ["file", "exchange"] as const, "type d'import inconnu"),
    createdMs: number(field(v, "createdMs")),
    label: text(field(v, "label")),
    entries: integer(field(v, "entries")),
    undoable: flag(field(v, "undoable")),
    undone: flag(field(v, "undone")),
  };
}

export interface CommitResult {
  readonly import: ImportRecord;
  readonly created: number;
  readonly skipped: number;
  readonly problems: RowProblem[];
  readonly problemCount: number;
  readonly newValues: NewValue[];
}

export function readCommitResult(v: unknown): CommitResult {
  return {
    import: readImportRecord(field(v, "import")),
    created: integer(field(v, "created")),
    skipped: integer(field(v, "skipped")),
    problems: listOf(readProblem)(field(v, "problems")),
    problemCount: integer(field(v, "problemCount")),
    newValues: listOf(readNewValue)(field(v, "newValues")),
  };
}

export interface LibraryFile {
  readonly strategyId: string;
  readonly strategyName: string;
  readonly fileId: string;
  readonly name: string;
  readonly size: number;
  readonly addedAt: number;
  readonly importable: boolean;
  readonly reason: string | null;
}

export function readLibraryFile(v: unknown): LibraryFile {
  return {
    strategyId: text(field(v, "strategyId")),
    strategyName: text(field(v, "strategyName")),
    fileId: text(field(v, "fileId")),
    name: text(field(v, "name")),
    size: number(field(v, "size")),
    addedAt: number(field(v, "addedAt")),
    importable: flag(field(v, "importable")),
    reason: textOrNull(field(v, "reason")),
  };
}

/** A check answer must belong to a file answer: a PUT without `check` is unexpected. */
export function checkOf(file: ImportFile) {
  if (!file.check) throw unexpected("champ « check » manquant");
  return file.check;
}
