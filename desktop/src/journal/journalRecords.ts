import { field, flag, isPlainObject, number, oneOf, text, unexpected } from "../foundation/readers";
import { integer, listOf, object, optionalField, orNull } from "../foundation/recordReaders";

// The journal's records, read field by field: a missing key, a wrong type or an unknown
// enumeration value rejects the whole answer.

export const FIELD_TYPES = [
  "text",
  "longtext",
  "number",
  "price",
  "percent",
  "datetime",
  "choice",
  "multichoice",
  "boolean",
  "rating",
  "image",
  "strategy",
  "computed",
] as const;
export type FieldType = (typeof FIELD_TYPES)[number];
export const ROLES = [
  "asset",
  "side",
  "timeframe",
  "opened_at",
  "closed_at",
  "entry_price",
  "stop_price",
  "exit_price",
  "size",
  "fees",
  "funding",
  "risk_amount",
  "pnl",
  "note",
  "screenshot",
  "strategy",
] as const;
export type Role = (typeof ROLES)[number];
export const FORMULAS = ["r", "r_net", "result_pct", "duration"] as const;
export type Formula = (typeof FORMULAS)[number];
export const COLORS = ["sun", "orange", "ember", "cream", "sand", "faint"] as const;
export type Color = (typeof COLORS)[number];
export const STARTERS = ["trade", "weekly_review", "idea"] as const;
export type StarterId = (typeof STARTERS)[number];
export const ENTRY_STATUSES = ["draft", "saved", "deleted"] as const;
export type EntryStatus = (typeof ENTRY_STATUSES)[number];
export const SOURCES = ["manual", "quick", "file_import", "tavro_auto", "exchange_import"] as const;
export type Source = (typeof SOURCES)[number];
export const ACCOUNT_MODES = ["simulation", "demo", "real"] as const;
export const VIEW_KINDS = ["chronological", "calendar", "category", "table"] as const;
export type ViewKind = (typeof VIEW_KINDS)[number];
export const RESULT_FILTERS = ["win", "loss", "breakeven", "no_r"] as const;
export type ResultFilter = (typeof RESULT_FILTERS)[number];
export const OPERATORS = [
  "eq",
  "neq",
  "gt",
  "gte",
  "lt",
  "lte",
  "contains",
  "empty",
  "not_empty",
  "in",
] as const;
export type Operator = (typeof OPERATORS)[number];

const fieldType = (v: unknown) => oneOf(v, FIELD_TYPES, "type de champ inconnu");
const role = (v: unknown) => oneOf(v, ROLES, "rôle de champ inconnu");
const formula = (v: unknown) => oneOf(v, FORMULAS, "formule inconnu");
const color = (v: unknown) => oneOf(v, COLORS, "couleur inconnu");
const starterId = (v: unknown) => oneOf(v, STARTERS, "modèle de départ inconnu");
const entryStatus = (v: unknown) => oneOf(v, ENTRY_STATUSES, "statut d'entrée inconnu");
const source = (v: unknown) => oneOf(v, SOURCES, "source d'entrée inconnu");
const viewKind = (v: unknown) => oneOf(v, VIEW_KINDS, "type de vue inconnu");
const operator = (v: unknown) => oneOf(v, OPERATORS, "opérateur inconnu");
const textOrNull = orNull(text);
const numberOrNull = orNull(number);

export interface TemplateField {
  readonly id: string;
  readonly label: string;
  readonly type: FieldType;
  readonly role: Role | null;
  readonly required: boolean;
  readonly archived: boolean;
  readonly help: string | null;
  readonly options: { id: string; label: string }[] | null;
  readonly categoryId: string | null;
  readonly formula: Formula | null;
}

function readField(v: unknown): TemplateField {
  return {
    id: text(field(v, "id")),
    label: text(field(v, "label")),
    type: fieldType(field(v, "type")),
    role: orNull(role)(field(v, "role")),
    required: flag(field(v, "required")),
    archived: flag(field(v, "archived")),
    help: textOrNull(field(v, "help")),
    options: orNull(listOf((o) => ({ id: text(field(o, "id")), label: text(field(o, "label")) })))(
      field(v, "options"),
    ),
    categoryId: textOrNull(field(v, "categoryId")),
    formula: orNull(formula)(field(v, "formula")),
  };
}

export interface TemplateVersion {
  readonly templateId: string;
  readonly version: number;
  readonly name: string;
  readonly fields: TemplateField[];
  readonly cardFields: string[];
  readonly isTrade: boolean;
  readonly createdMs: number;
  readonly changeNote: string | null;
}

export function readTemplateVersion(v: unknown): TemplateVersion {
  return {
    templateId: text(field(v, "templateId")),
    version: integer(field(v, "version")),
    name: text(field(v, "name")),
    fields: listOf(readField)(field(v, "fields")),
    cardFields: listOf(text)(field(v, "cardFields")),
    isTrade: flag(field(v, "isTrade")),
    createdMs: number(field(v, "createdMs")),
    changeNote: textOrNull(field(v, "changeNote")),
  };
}

export interface JournalTemplate {
  readonly id: string;
  readonly name: string;
  readonly archived: boolean;
  readonly latestVersion: number;
  readonly starter: StarterId | null;
  readonly createdMs: number;
  readonly updatedMs: number;
  readonly latest: TemplateVersion | null;
}

export function readTemplate(v: unknown): JournalTemplate {
  return {
    id: text(field(v, "id")),
    name: text(field(v, "name")),
    archived: flag(field(v, "archived")),
    latestVersion: integer(field(v, "latestVersion")),
    starter: orNull(starterId)(field(v, "starter")),
    createdMs: number(field(v, "createdMs")),
    updatedMs: number(field(v, "updatedMs")),
    latest: orNull(readTemplateVersion)(field(v, "latest")),
  };
}

export interface CategoryValue {
  readonly id: string;
  readonly label: string;
  readonly color: Color;
  readonly archived: boolean;
  readonly mergedInto: string | null;
}

export interface JournalCategory {
  readonly id: string;
  readonly name: string;
  readonly archived: boolean;
  readonly createdMs: number;
  readonly updatedMs: number;
  readonly values: CategoryValue[];
}

export function readCategory(v: unknown): JournalCategory {
  return {
    id: text(field(v, "id")),
    name: text(field(v, "name")),
    archived: flag(field(v, "archived")),
    createdMs: number(field(v, "createdMs")),
    updatedMs: number(field(v, "updatedMs")),
    values: listOf((c) => ({
      id: text(field(c, "id")),
      label: text(field(c, "label")),
      color: color(field(c, "color")),
      archived: flag(field(c, "archived")),
      mergedInto: textOrNull(field(c, "mergedInto")),
    }))(field(v, "values")),
  };
}

export interface StrategyLink {
  readonly strategyId: string;
  readonly version: number | null;
}
const readStrategyLink = (v: unknown): StrategyLink => ({
  strategyId: text(field(v, "strategyId")),
  version: orNull(integer)(field(v, "version")),
});

export interface ViewSpec {
  readonly kind: ViewKind;
  readonly categoryId: string | null;
  readonly templateId: string | null;
  readonly calendar: { mode: "month" | "week"; anchorMs: number } | null;
}
export const DEFAULT_VIEW: ViewSpec = {
  kind: "chronological",
  categoryId: null,
  templateId: null,
  calendar: null,
};

export function readViewSpec(v: unknown): ViewSpec {
  return {
    kind: viewKind(field(v, "kind")),
    categoryId: textOrNull(field(v, "categoryId")),
    templateId: textOrNull(field(v, "templateId")),
    calendar: orNull((c) => ({
      mode: oneOf(field(c, "mode"), ["month", "week"] as const, "mode de calendrier inconnu"),
      anchorMs: number(field(c, "anchorMs")),
    }))(field(v, "calendar")),
  };
}

export interface FieldConditionFilter {
  readonly fieldId: string;
  readonly op: Operator;
  readonly value: unknown;
}

export interface JournalFilters {
  readonly fromMs: number | null;
  readonly toMs: number | null;
  readonly templateIds: string[];
  readonly statuses: ("draft" | "saved")[];
  readonly sources: Source[];
  readonly tags: string[];
  readonly categories: { categoryId: string; valueIds: (string | null)[] }[];
  readonly result: ResultFilter | null;
  readonly rMin: number | null;
  readonly rMax: number | null;
  readonly strategies: StrategyLink[];
  readonly text: string;
  readonly fields: FieldConditionFilter[];
}

export const DEFAULT_FILTERS: JournalFilters = {
  fromMs: null,
  toMs: null,
  templateIds: [],
  statuses: ["draft", "saved"],
  sources: [],
  tags: [],
  categories: [],
  result: null,
  rMin: null,
  rMax: null,
  strategies: [],
  text: "",
  fields: [],
};

/** Filters from the service, read over the default: a missing key takes its default. */
export function readFilters(v: unknown): JournalFilters {
  const d = DEFAULT_FILTERS;
  const o = object(v);
  return {
    fromMs: optionalField(o, "fromMs", numberOrNull, d.fromMs),
    toMs: optionalField(o, "toMs", numberOrNull, d.toMs),
    templateIds: optionalField(o, "templateIds", listOf(text), d.templateIds),
    statuses: optionalField(
      o,
      "statuses",
      listOf((s) => oneOf(s, ["draft", "saved"] as const, "statut d'entrée inconnu")),
      d.statuses,
    ),
    sources: optionalField(o, "sources", listOf(source), d.sources),
    tags: optionalField(o, "tags", listOf(text), d.tags),
    categories: optionalField(
      o,
      "categories",
      listOf((c) => ({
        categoryId: text(field(c, "categoryId")),
        valueIds: listOf(textOrNull)(field(c, "valueIds")),
      })),
      d.categories,
    ),
    result: optionalField(
      o,
      "result",
      orNull((r) => oneOf(r, RESULT_FILTERS, "filtre de résultat inconnu")),
      d.result,
    ),
    rMin: optionalField(o, "rMin", numberOrNull, d.rMin),
    rMax: optionalField(o, "rMax", numberOrNull, d.rMax),
    strategies: optionalField(o, "strategies", listOf(readStrategyLink), d.strategies),
    text: optionalField(o, "text", text, d.text),
    fields: optionalField(
      o,
      "fields",
      listOf((c) => ({
        fieldId: text(field(c, "fieldId")),
        op: operator(field(c, "op")),
        value: field(c, "value"),
      })),
      d.fields,
    ),
  };
}

export interface Sort {
  readonly key: string;
  readonly dir: "asc" | "desc";
}
export const DEFAULT_SORT: Sort = { key: "event", dir: "desc" };
const SORT_KEY = /^(event|r|created|updated|field:f[0-9a-f]{8})$/;

export function readSort(v: unknown): Sort {
  const key = text(field(v, "key"));
  if (!SORT_KEY.test(key)) throw unexpected("clé de tri inconnue");
  return { key, dir: oneOf(field(v, "dir"), ["asc", "desc"] as const, "sens de tri inconnu") };
}

export interface SavedView {
  readonly id: string;
  readonly name: string;
  readonly view: ViewSpec;
  readonly filters: JournalFilters;
  readonly columns: { hidden: string[]; order: string[] } | null;
  readonly sort: Sort;
  readonly createdMs: number;
  readonly updatedMs: number;
}

export function readSavedView(v: unknown): SavedView {
  return {
    id: text(field(v, "id")),
    name: text(field(v, "name")),
    view: readViewSpec(field(v, "view")),
    filters: readFilters(field(v, "filters")),
    columns: orNull((c) => ({
      hidden: listOf(text)(field(c, "hidden")),
      order: listOf(text)(field(c, "order")),
    }))(field(v, "columns")),
    sort: readSort(field(v, "sort")),
    createdMs: number(field(v, "createdMs")),
    updatedMs: number(field(v, "updatedMs")),
  };
}

export interface JournalSettings {
  readonly autoEntries: { templateId: string | null; disabledStrategies: string[] };
}
export function readSettings(v: unknown): JournalSettings {
  const a = field(v, "autoEntries");
  return {
    autoEntries: {
      templateId: textOrNull(field(a, "templateId")),
      disabledStrategies: listOf(text)(field(a, "disabledStrategies")),
    },
  };
}

export interface Starter {
  readonly id: StarterId;
  readonly name: string;
  readonly description: string;
  readonly fields: {
    label: string;
    type: FieldType;
    role: Role | null;
    formula: Formula | null;
    help: string | null;
    category: string | null;
  }[];
}

export interface JournalOverview {
  readonly empty: boolean;
  readonly templates: JournalTemplate[];
  readonly categories: JournalCategory[];
  readonly savedViews: SavedView[];
  readonly settings: JournalSettings;
  readonly counts: { entries: number; drafts: number; trash: number };
  readonly limits: Record<string, number>;
  readonly starters: Starter[];
  readonly sources: { id: Source; label: string }[];
  readonly lowSampleThreshold: number;
  readonly hasKey: boolean;
  /** The template editor's offer: types in order, roles with the types that may bear them. */
  readonly fieldTypes: { id: FieldType; label: string }[];
  readonly roles: { id: Role; label: string; types: FieldType[] }[];
  readonly formulas: { id: Formula; label: string }[];
  readonly colors: Color[];
}

const LIMIT_KEYS = [
  "maxTemplates",
  "maxCategories",
  "maxSavedViews",
  "maxFields",
  "maxCardFields",
  "maxOptions",
  "maxCategoryValues",
  "maxTextChars",
  "maxLongtextChars",
  "maxMultichoice",
  "maxImages",
  "maxAttachments",
  "maxTags",
  "maxTagChars",
  "maxSearchChars",
  "maxQueryLimit",
  "trashDays",
  "maxCaptureBytes",
  "maxCaptureSide",
] as const;

export function readOverview(v: unknown): JournalOverview {
  const limitsRecord = field(v, "limits");
  const limits: Record<string, number> = {};
  for (const key of LIMIT_KEYS) limits[key] = number(field(limitsRecord, key));
  const fieldTypes = listOf((t) => ({
    id: fieldType(field(t, "id")),
    label: text(field(t, "label")),
  }))(field(v, "fieldTypes"));
  const roles = listOf((r) => ({
    id: role(field(r, "id")),
    label: text(field(r, "label")),
    types: listOf(fieldType)(field(r, "types")),
  }))(field(v, "roles"));
  const formulas = listOf((f) => ({ id: formula(field(f, "id")), label: text(field(f, "label")) }))(
    field(v, "formulas"),
  );
  const colors = listOf(color)(field(v, "colors"));
  const counts = field(v, "counts");
  return {
    empty: flag(field(v, "empty")),
    templates: listOf(readTemplate)(field(v, "templates")),
    categories: listOf(readCategory)(field(v, "categories")),
    savedViews: listOf(readSavedView)(field(v, "savedViews")),
    settings: readSettings(field(v, "settings")),
    counts: {
      entries: number(field(counts, "entries")),
      drafts: number(field(counts, "drafts")),
      trash: number(field(counts, "trash")),
    },
    limits,
    starters: listOf((s) => ({
      id: starterId(field(s, "id")),
      name: text(field(s, "name")),
      description: text(field(s, "description")),
      fields: listOf((f) => ({
        label: text(field(f, "label")),
        type: fieldType(field(f, "type")),
        role: orNull(role)(field(f, "role")),
        formula: orNull(formula)(field(f, "formula")),
        help: textOrNull(field(f, "help")),
        category: textOrNull(field(f, "category")),
      }))(field(s, "fields")),
    }))(field(v, "starters")),
    sources: listOf((s) => ({ id: source(field(s, "id")), label: text(field(s, "label")) }))(
      field(v, "sources"),
    ),
    lowSampleThreshold: number(field(v, "lowSampleThreshold")),
    hasKey: flag(field(v, "hasKey")),
    fieldTypes,
    roles,
    formulas,
    colors,
  };
}

export type FieldValue = string | number | boolean | string[] | StrategyLink;

function readFieldValue(v: unknown): FieldValue {
  if (typeof v === "string" || typeof v === "boolean") return v;
  if (typeof v === "number" && Number.isFinite(v)) return v;
  if (Array.isArray(v) && v.every((e) => typeof e === "string")) return v as string[];
  if (isPlainObject(v) && Object.keys(v).length === 2 && "strategyId" in v && "version" in v)
    return readStrategyLink(v);
  throw unexpected("valeur de champ inconnue");
}

export interface ComputedFigures {
  readonly r: number | null;
  readonly rNet: number | null;
  readonly resultPct: number | null;
  readonly durationMs: number | null;
}

export interface ListedEntry {
  readonly id: string;
  readonly templateId: string;
  readonly templateVersion: number;
  readonly eventMs: number;
  readonly createdMs: number;
  readonly updatedMs: number;
  readonly status: EntryStatus;
  readonly deletedMs: number | null;
  readonly source: Source;
  readonly values: Record<string, FieldValue>;
  readonly computed: ComputedFigures;
  readonly tags: string[];
  readonly attachments: string[];
  readonly links: {
    strategy: StrategyLink | null;
    importId: string | null;
    exchange: {
      exchange: string;
      account: string;
      accountMode: (typeof ACCOUNT_MODES)[number];
      tradeKey: string;
      orderIds: string[];
    } | null;
    aiDecisionId: string | null;
    aiReason: string | null;
  };
  readonly modifiedAfterImport: boolean;
  readonly templateName: string;
  readonly dayKey: string;
  readonly title: string;
  readonly labels: Record<string, string | string[]>;
}

export function readListedEntry(v: unknown): ListedEntry {
  const values: Record<string, FieldValue> = {};
  for (const [k, value] of Object.entries(object(field(v, "values"))))
    values[k] = readFieldValue(value);
  const labels: Record<string, string | string[]> = {};
  for (const [k, label] of Object.entries(object(field(v, "labels"))))
    labels[k] = Array.isArray(label) ? listOf(text)(label) : text(label);
  const c = field(v, "computed");
  const l = field(v, "links");
  return {
    id: text(field(v, "id")),
    templateId: text(field(v, "templateId")),
    templateVersion: integer(field(v, "templateVersion")),
    eventMs: number(field(v, "eventMs")),
    createdMs: number(field(v, "createdMs")),
    updatedMs: number(field(v, "updatedMs")),
    status: entryStatus(field(v, "status")),
    deletedMs: numberOrNull(field(v, "deletedMs")),
    source: source(field(v, "source")),
    values,
    computed: {
      r: numberOrNull(field(c, "r")),
      rNet: numberOrNull(field(c, "rNet")),
      resultPct: numberOrNull(field(c, "resultPct")),
      durationMs: numberOrNull(field(c, "durationMs")),
    },
    tags: listOf(text)(field(v, "tags")),
    attachments: listOf(text)(field(v, "attachments")),
    links: {
      strategy: orNull(readStrategyLink)(field(l, "strategy")),
      importId: textOrNull(field(l, "importId")),
      exchange: orNull((e) => ({
        exchange: text(field(e, "exchange")),
        account: text(field(e, "account")),
        accountMode: oneOf(field(e, "accountMode"), ACCOUNT_MODES, "mode de compte inconnu"),
        tradeKey: text(field(e, "tradeKey")),
        orderIds: listOf(text)(field(e, "orderIds")),
      }))(field(l, "exchange")),
      aiDecisionId: textOrNull(field(l, "aiDecisionId")),
      aiReason: textOrNull(field(l, "aiReason")),
    },
    modifiedAfterImport: flag(field(v, "modifiedAfterImport")),
    templateName: text(field(v, "templateName")),
    dayKey: text(field(v, "dayKey")),
    title: text(field(v, "title")),
    labels,
  };
}

export interface JournalSummary {
  readonly entries: number;
  readonly trades: number;
  readonly withR: number;
  readonly withoutR: number;
  readonly wins: number;
  readonly losses: number;
  readonly breakeven: number;
  readonly winRatePct: number | null;
  readonly meanR: number | null;
  readonly totalR: number | null;
  readonly maxDrawdownR: number | null;
  readonly lowSample: boolean;
  readonly threshold: number;
  readonly rNet: { count: number; meanR: number | null; totalR: number | null };
}

export function readSummary(v: unknown): JournalSummary {
  const n = field(v, "rNet");
  return {
    entries: number(field(v, "entries")),
    trades: number(field(v, "trades")),
    withR: number(field(v, "withR")),
    withoutR: number(field(v, "withoutR")),
    wins: number(field(v, "wins")),
    losses: number(field(v, "losses")),
    breakeven: number(field(v, "breakeven")),
    winRatePct: numberOrNull(field(v, "winRatePct")),
    meanR: numberOrNull(field(v, "meanR")),
    totalR: numberOrNull(field(v, "totalR")),
    maxDrawdownR: numberOrNull(field(v, "maxDrawdownR")),
    lowSample: flag(field(v, "lowSample")),
    threshold: number(field(v, "threshold")),
    rNet: {
      count: number(field(n, "count")),
      meanR: numberOrNull(field(n, "meanR")),
      totalR: numberOrNull(field(n, "totalR")),
    },
  };
}

export interface CalendarDay {
  readonly day: string;
  readonly entries: number;
  readonly trades: number;
  readonly totalR: number | null;
  readonly withoutR: number;
}

export interface CategoryGroup {
  readonly valueId: string | null;
  readonly label: string;
  readonly color: Color;
  readonly archived: boolean;
  readonly summary: JournalSummary;
}

export interface QueryResult {
  readonly total: number;
  readonly offset: number;
  readonly entries: ListedEntry[];
  readonly summary: JournalSummary;
  readonly scope: { entries: number; fromMs: number | null; toMs: number | null; labels: string[] };
  readonly groups: CategoryGroup[] | null;
  readonly days: CalendarDay[] | null;
  readonly range: { fromMs: number; toMs: number } | null;
}

export function readQueryResult(v: unknown): QueryResult {
  const scope = field(v, "scope");
  const o = object(v);
  return {
    total: number(field(v, "total")),
    offset: number(field(v, "offset")),
    entries: listOf(readListedEntry)(field(v, "entries")),
    summary: readSummary(field(v, "summary")),
    scope: {
      entries: number(field(scope, "entries")),
      fromMs: numberOrNull(field(scope, "fromMs")),
      toMs: numberOrNull(field(scope, "toMs")),
      labels: listOf(text)(field(scope, "labels")),
    },
    groups: optionalField(
      o,
      "groups",
      listOf((g) => ({
        valueId: textOrNull(field(g, "valueId")),
        label: text(field(g, "label")),
        color: color(field(g, "color")),
        archived: flag(field(g, "archived")),
        summary: readSummary(field(g, "summary")),
      })),
      null,
    ),
    days: optionalField(
      o,
      "days",
      listOf((d) => ({
        day: text(field(d, "day")),
        entries: number(field(d, "entries")),
        trades: number(field(d, "trades")),
        totalR: numberOrNull(field(d, "totalR")),
        withoutR: optionalField(object(d), "withoutR", number, 0),
      })),
      null,
    ),
    range: optionalField(
      o,
      "range",
      (r) => ({ fromMs: number(field(r, "fromMs")), toMs: number(field(r, "toMs")) }),
      null,
    ),
  };
}

// The value reader, shared with the import check's entries.
export { readFieldValue };
