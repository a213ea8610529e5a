import { array, field, flag, isPlainObject, number, text, unexpected } from "../foundation/readers";
import { optionalWebAddress } from "../today/dailyRecords";

export const TEMPLATES = [
  "brief",
  "brief_time",
  "alert",
  "level",
  "funding",
  "recap",
  "weekly",
  "journal",
  "blank",
] as const;
export type TemplateId = (typeof TEMPLATES)[number];
export const BLOCKS = [
  "variations",
  "previous_session",
  "key_levels",
  "volatility",
  "funding",
  "open_interest",
  "news",
  "agenda",
  "strategies",
  "copy",
  "summary",
] as const;
export type BlockId = (typeof BLOCKS)[number];
export const CHANNELS = ["app", "telegram", "email", "push"] as const;
export type ChannelId = (typeof CHANNELS)[number];
export const TRIGGER_KINDS = ["schedule", "session", "move", "level", "funding"] as const;
export type TriggerKind = (typeof TRIGGER_KINDS)[number];
export const SESSIONS = ["asia", "london", "new_york"] as const;
export type SessionId = (typeof SESSIONS)[number];
export const LEVELS = ["day", "week", "week_open", "price"] as const;
export type LevelId = (typeof LEVELS)[number];
export const MOVE_WINDOWS = [15, 60, 240, 1440] as const;
const FIRED_KINDS = ["schedule", "session", "move", "level", "funding", "manual", "trial"] as const;
export type FiredKind = (typeof FIRED_KINDS)[number];
export type ReportKind = "run" | "missed" | "skipped";
export type ReportStatus = "running" | "done" | "failed";

const ROUTINE_ID = /^r_[a-z0-9]{12}$/;
const REPORT_ID = /^p_[a-z0-9]{12}$/;
const DECIMAL = /^-?\d+(\.\d+)?$/;
const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;

export function isRoutineId(id: string): boolean {
  return ROUTINE_ID.test(id);
}
export function isReportId(id: string): boolean {
  return REPORT_ID.test(id);
}

function enumOf<const T extends string | number>(
  value: unknown,
  allowed: readonly T[],
  label: string,
): T {
  if (!(allowed as readonly unknown[]).includes(value))
    throw unexpected(`${label} inconnu : ${String(value)}`);
  return value as T;
}
function integer(value: unknown): number {
  if (typeof value !== "number" || !Number.isInteger(value))
    throw unexpected("nombre entier attendu");
  return value;
}
function decimal(value: unknown): string {
  if (typeof value !== "string" || !DECIMAL.test(value))
    throw unexpected(`nombre décimal attendu : ${String(value)}`);
  return value;
}
function object(value: unknown, key: string): Record<string, unknown> {
  const found = field(value, key);
  if (!isPlainObject(found)) throw unexpected(`objet attendu pour « ${key} »`);
  return found;
}
function optional<T>(value: unknown, key: string, read: (v: unknown) => T, fallback: T): T {
  if (!isPlainObject(value) || !Object.hasOwn(value, key)) return fallback;
  return read(value[key]);
}
function nullable<T>(read: (v: unknown) => T): (v: unknown) => T | null {
  return (v) => (v === null ? null : read(v));
}
function routineId(value: unknown): string {
  const id = text(value);
  if (!isRoutineId(id)) throw unexpected(`identifiant de routine invalide : ${id}`);
  return id;
}
function reportId(value: unknown): string {
  const id = text(value);
  if (!isReportId(id)) throw unexpected(`identifiant de rapport invalide : ${id}`);
  return id;
}
function days(value: unknown): number[] {
  return array(value).map((d) => {
    const n = integer(d);
    if (n < 0 || n > 6) throw unexpected(`jour de la semaine inconnu : ${n}`);
    return n;
  });
}

export type RoutineTrigger =
  | { kind: "schedule"; time: string; days: number[]; timeZone: string }
  | { kind: "session"; session: SessionId; minutesBefore: number; days: number[]; timeZone: string }
  | {
      kind: "move";
      thresholdPct: number;
      windowMinutes: number;
      cooldownMinutes: number;
      timeZone: string;
    }
  | {
      kind: "level";
      level: LevelId;
      price: string | null;
      cooldownMinutes: number;
      timeZone: string;
    }
  | { kind: "funding"; thresholdPct: number; cooldownMinutes: number; timeZone: string };

export function readTrigger(value: unknown): RoutineTrigger {
  const kind = enumOf(field(value, "kind"), TRIGGER_KINDS, "déclencheur");
  const timeZone = text(field(value, "timeZone"));
  switch (kind) {
    case "schedule": {
      const time = text(field(value, "time"));
      if (!TIME.test(time)) throw unexpected(`heure HH:MM attendue : ${time}`);
      return { kind, time, days: days(field(value, "days")), timeZone };
    }
    case "session":
      return {
        kind,
        session: enumOf(field(value, "session"), SESSIONS, "session"),
        minutesBefore: integer(field(value, "minutesBefore")),
        days: days(field(value, "days")),
        timeZone,
      };
    case "move":
      return {
        kind,
        thresholdPct: number(field(value, "thresholdPct")),
        windowMinutes: enumOf(field(value, "windowMinutes"), MOVE_WINDOWS, "durée de variation"),
        cooldownMinutes: integer(field(value, "cooldownMinutes")),
        timeZone,
      };
    case "level":
      return {
        kind,
        level: enumOf(field(value, "level"), LEVELS, "niveau"),
        price: optional(value, "price", nullable(decimal), null),
        cooldownMinutes: integer(field(value, "cooldownMinutes")),
        timeZone,
      };
    case "funding":
      return {
        kind,
        thresholdPct: number(field(value, "thresholdPct")),
        cooldownMinutes: integer(field(value, "cooldownMinutes")),
        timeZone,
      };
  }
}

export interface RoutineSettings {
  readonly name: string;
  readonly template: TemplateId;
  readonly trigger: RoutineTrigger;
  readonly assets: string[];
  readonly blocks: BlockId[];
  readonly channels: ChannelId[];
  readonly notify: boolean;
  readonly length: "short" | "detailed";
}

export function readSettings(value: unknown): RoutineSettings {
  return {
    name: text(field(value, "name")),
    template: enumOf(field(value, "template"), TEMPLATES, "modèle de routine"),
    trigger: readTrigger(object(value, "trigger")),
    assets: array(field(value, "assets")).map(text),
    blocks: array(field(value, "blocks")).map((b) => enumOf(b, BLOCKS, "bloc")),
    channels: array(field(value, "channels")).map((c) => enumOf(c, CHANNELS, "canal")),
    notify: optional(value, "notify", flag, true),
    length: optional(
      value,
      "length",
      (v) => enumOf(v, ["short", "detailed"] as const, "longueur"),
      "short",
    ),
  };
}

export interface Routine extends RoutineSettings {
  readonly id: string;
  readonly owner: string;
  readonly enabled: boolean;
  readonly createdMs: number;
  readonly updatedMs: number;
}

export interface RoutineItem {
  readonly routine: Routine;
  readonly nextRunMs: number | null;
  readonly description: string;
  readonly lastReport: {
    id: string;
    createdMs: number;
    kind: ReportKind;
    status: ReportStatus;
  } | null;
  readonly stats: { reports30: number; missed30: number; aiCostUsd30: number } | null;
}

const reportKind = (v: unknown) =>
  enumOf(v, ["run", "missed", "skipped"] as const, "type de rapport");
const reportStatus = (v: unknown) =>
  enumOf(v, ["running", "done", "failed"] as const, "état de rapport");

export function readRoutineItem(value: unknown): RoutineItem {
  const r = object(value, "routine");
  const last = field(value, "lastReport");
  const stats = optional(value, "stats", (v) => v, null);
  return {
    routine: {
      ...readSettings(r),
      id: routineId(field(r, "id")),
      owner: text(field(r, "owner")),
      enabled: optional(r, "enabled", flag, true),
      createdMs: number(field(r, "createdMs")),
      updatedMs: number(field(r, "updatedMs")),
    },
    nextRunMs: nullable(number)(field(value, "nextRunMs")),
    description: text(field(value, "description")),
    lastReport:
      last === null
        ? null
        : {
            id: reportId(field(last, "id")),
            createdMs: number(field(last, "createdMs")),
            kind: reportKind(field(last, "kind")),
            status: reportStatus(field(last, "status")),
          },
    stats:
      stats === null
        ? null
        : {
            reports30: integer(field(stats, "reports30")),
            missed30: integer(field(stats, "missed30")),
            aiCostUsd30: number(field(stats, "aiCostUsd30")),
          },
  };
}

export interface FiredBy {
  readonly kind: FiredKind;
  readonly label: string;
  readonly scheduledMs: number | null;
  readonly move?: {
    asset: string;
    changePct: string;
    windowMinutes: number;
    thresholdPct: number;
    fromPrice: string;
    toPrice: string;
  };
  readonly level?: {
    asset: string;
    levelId: string;
    label: string;
    value: string;
    price: string;
    direction: "up" | "down";
  };
  readonly funding?: { asset: string; fundingPct: string; thresholdPct: string };
}

function readFiredBy(value: unknown): FiredBy {
  const fired: FiredBy = {
    kind: enumOf(field(value, "kind"), FIRED_KINDS, "déclenchement"),
    label: text(field(value, "label")),
    scheduledMs: nullable(number)(field(value, "scheduledMs")),
  };
  const move = optional(
    value,
    "move",
    (m) => ({
      asset: text(field(m, "asset")),
      changePct: decimal(field(m, "changePct")),
      windowMinutes: enumOf(field(m, "windowMinutes"), MOVE_WINDOWS, "durée de variation"),
      thresholdPct: number(field(m, "thresholdPct")),
      fromPrice: decimal(field(m, "fromPrice")),
      toPrice: decimal(field(m, "toPrice")),
    }),
    undefined,
  );
  const level = optional(
    value,
    "level",
    (l) => ({
      asset: text(field(l, "asset")),
      levelId: text(field(l, "levelId")),
      label: text(field(l, "label")),
      value: decimal(field(l, "value")),
      price: decimal(field(l, "price")),
      direction: enumOf(field(l, "direction"), ["up", "down"] as const, "sens de franchissement"),
    }),
    undefined,
  );
  const funding = optional(
    value,
    "funding",
    (f) => {
      const threshold = field(f, "thresholdPct");
      return {
        asset: text(field(f, "asset")),
        fundingPct: decimal(field(f, "fundingPct")),
        thresholdPct: typeof threshold === "number" ? String(threshold) : decimal(threshold),
      };
    },
    undefined,
  );
  return { ...fired, ...(move && { move }), ...(level && { level }), ...(funding && { funding }) };
}

export interface RoutineReportSummary {
  readonly id: string;
  readonly routineId: string;
  readonly routineName: string;
  readonly template: TemplateId;
  readonly kind: ReportKind;
  readonly status: ReportStatus;
  readonly firedBy: FiredBy;
  readonly createdMs: number;
  readonly read: boolean;
  readonly note: string | null;
  readonly lead: string | null;
  readonly assets: string[];
  readonly trial: boolean;
}

export function readReportSummary(value: unknown): RoutineReportSummary {
  return {
    id: reportId(field(value, "id")),
    routineId: routineId(field(value, "routineId")),
    routineName: text(field(value, "routineName")),
    template: enumOf(field(value, "template"), TEMPLATES, "modèle de routine"),
    kind: reportKind(field(value, "kind")),
    status: reportStatus(field(value, "status")),
    firedBy: readFiredBy(object(value, "firedBy")),
    createdMs: number(field(value, "createdMs")),
    read: optional(value, "read", flag, false),
    note: optional(value, "note", nullable(text), null),
    lead: optional(value, "lead", nullable(text), null),
    assets: optional(value, "assets", (v) => array(v).map(text), []),
    trial: optional(value, "trial", flag, false),
  };
}

export interface ReportSource {
  readonly name: string;
  readonly detail: string;
  readonly asOfMs: number | null;
  readonly url: string | null;
}

/** A news item; `url` is null when its address is not a web address (never linked). */
export interface NewsItem {
  readonly title: string;
  readonly source: string;
  readonly url: string | null;
  readonly publishedMs: number;
  readonly assets: string[];
  readonly aiInput: boolean;
}

/** An agenda event; `timeMs` null for an all-day event, `url` null unless a web address. */
export interface AgendaEvent {
  readonly timeMs: number | null;
  readonly country: string;
  readonly name: string;
  readonly importance: Importance | null;
  readonly forecast: string | null;
  readonly previous: string | null;
  readonly actual: string | null;
  readonly source: string;
  readonly url: string | null;
}

export const IMPORTANCES = ["low", "medium", "high"] as const;
export type Importance = (typeof IMPORTANCES)[number];

/** A required address: a text, kept only when it is a web address (plain or secure). */
function webLink(value: unknown): string | null {
  return optionalWebAddress(text(value));
}

function readNewsItem(value: unknown): NewsItem {
  return {
    title: text(field(value, "title")),
    source: text(field(value, "source")),
    url: webLink(field(value, "url")),
    publishedMs: number(field(value, "publishedMs")),
    assets: optional(value, "assets", (v) => array(v).map(text), []),
    aiInput: optional(value, "aiInput", flag, true),
  };
}

function readAgendaEvent(value: unknown): AgendaEvent {
  return {
    timeMs: nullable(number)(field(value, "timeMs")),
    country: text(field(value, "country")),
    name: text(field(value, "name")),
    importance: optional(
      value,
      "importance",
      nullable((v) => enumOf(v, IMPORTANCES, "importance")),
      null,
    ),
    forecast: optional(value, "forecast", nullable(text), null),
    previous: optional(value, "previous", nullable(text), null),
    actual: optional(value, "actual", nullable(text), null),
    source: text(field(value, "source")),
    url: webLink(field(value, "url")),
  };
}

/** A block with its rows kept as the service wrote them: every value a decimal text or null. */
export interface ReportBlock {
  readonly id: BlockId;
  readonly status: "ok" | "partial" | "unavailable";
  readonly note: string | null;
  readonly sources: ReportSource[];
  readonly rows: Record<string, string | null>[];
  readonly lines: string[];
  readonly model: string | null;
  readonly news: NewsItem[];
  readonly events: AgendaEvent[];
  readonly extra: Record<string, unknown>;
}

function readRow(value: unknown): Record<string, string | null> {
  if (!isPlainObject(value)) throw unexpected("objet attendu pour « rows »");
  const row: Record<string, string | null> = {};
  for (const [k, v] of Object.entries(value)) {
    if (k === "asset") row[k] = text(v);
    else if (v === null) row[k] = null;
    else row[k] = decimal(v);
  }
  return row;
}

function readBlock(value: unknown): ReportBlock {
  const id = enumOf(field(value, "id"), BLOCKS, "bloc");
  if (id === "strategies" || id === "copy") {
    throw unexpected(
      `le bloc « ${id === "strategies" ? "Mes stratégies" : "Ma copie"} » n'existe pas encore dans un rapport`,
    );
  }
  const rowsKey =
    id === "open_interest" && isPlainObject(value) && Object.hasOwn(value, "markets")
      ? "markets"
      : "rows";
  return {
    id,
    status: optional(
      value,
      "status",
      (v) => enumOf(v, ["ok", "partial", "unavailable"] as const, "état de bloc"),
      "ok",
    ),
    note: optional(value, "note", nullable(text), null),
    sources: optional(
      value,
      "sources",
      (v) =>
        array(v).map((s) => ({
          name: text(field(s, "name")),
          detail: text(field(s, "detail")),
          asOfMs: optional(s, "asOfMs", nullable(number), null),
          url: optional(s, "url", nullable(webLink), null),
        })),
      [],
    ),
    rows: optional(value, rowsKey, (v) => array(v).map(readRow), []),
    lines: id === "summary" ? array(field(value, "lines")).map(text) : [],
    model: id === "summary" ? optional(value, "model", nullable(text), null) : null,
    news: id === "news" ? optional(value, "items", (v) => array(v).map(readNewsItem), []) : [],
    events:
      id === "agenda" ? optional(value, "events", (v) => array(v).map(readAgendaEvent), []) : [],
    extra: isPlainObject(value) ? value : {},
  };
}

export interface RoutineReport extends RoutineReportSummary {
  readonly finishedMs: number | null;
  readonly timeZone: string;
  readonly length: "short" | "detailed";
  readonly blocks: ReportBlock[];
  readonly aiCalls: number;
  readonly aiCostUsd: number;
}

export function readReport(value: unknown): RoutineReport {
  return {
    ...readReportSummary(value),
    finishedMs: optional(value, "finishedMs", nullable(number), null),
    timeZone: text(field(value, "timeZone")),
    length: enumOf(field(value, "length"), ["short", "detailed"] as const, "longueur"),
    blocks: optional(value, "blocks", (v) => array(v).map(readBlock), []),
    aiCalls: optional(value, "aiCalls", integer, 0),
    aiCostUsd: optional(value, "aiCostUsd", number, 0),
  };
}

export interface CatalogEntry {
  readonly id: string;
  readonly label: string;
  readonly description: string;
  readonly available: boolean;
  readonly note: string | null;
}
export interface RoutinesCatalog {
  readonly templates: (CatalogEntry & { id: TemplateId; settings: RoutineSettings })[];
  readonly blocks: (CatalogEntry & { id: BlockId })[];
  readonly channels: (CatalogEntry & { id: ChannelId })[];
  readonly sessions: {
    id: SessionId;
    label: string;
    exchange: string;
    zone: string;
    opens: string;
  }[];
  readonly moveWindows: number[];
}

function entry(value: unknown): CatalogEntry {
  return {
    id: text(field(value, "id")),
    label: text(field(value, "label")),
    description: optional(value, "description", text, ""),
    available: flag(field(value, "available")),
    note: optional(value, "note", nullable(text), null),
  };
}

export function readCatalog(value: unknown): RoutinesCatalog {
  return {
    templates: array(field(value, "templates")).map((t) => ({
      ...entry(t),
      id: enumOf(field(t, "id"), TEMPLATES, "modèle de routine"),
      settings: readSettings(object(t, "settings")),
    })),
    blocks: array(field(value, "blocks")).map((b) => ({
      ...entry(b),
      id: enumOf(field(b, "id"), BLOCKS, "bloc"),
    })),
    channels: array(field(value, "channels")).map((c) => ({
      ...entry(c),
      id: enumOf(field(c, "id"), CHANNELS, "canal"),
    })),
    sessions: array(field(value, "sessions")).map((s) => ({
      id: enumOf(field(s, "id"), SESSIONS, "session"),
      label: text(field(s, "label")),
      exchange: text(field(s, "exchange")),
      zone: text(field(s, "zone")),
      opens: text(field(s, "opens")),
    })),
    moveWindows: array(field(value, "moveWindows")).map((w) =>
      enumOf(w, MOVE_WINDOWS, "durée de variation"),
    ),
  };
}

export interface WatchMarket {
  readonly asset: string;
  readonly changePct?: string | null;
  readonly fundingPct?: string;
  readonly thresholdPct?: number;
  readonly beyond?: boolean;
  readonly price?: string | null;
  readonly levels?: { id: string; label: string; value: string; distancePct: string }[];
  readonly asOfMs: number;
}
export interface WatchAlert {
  readonly routineId: string;
  readonly name: string;
  readonly kind: "move" | "level" | "funding";
  readonly enabled: boolean;
  readonly pauseUntilMs: number | null;
  readonly lastFiredMs: number | null;
  readonly markets: WatchMarket[];
}
export interface WatchState {
  readonly asOfMs: number | null;
  readonly alerts: WatchAlert[];
}

export function readWatch(value: unknown): WatchState {
  return {
    asOfMs: nullable(number)(field(value, "asOfMs")),
    alerts: array(field(value, "alerts")).map((a) => {
      const kind = enumOf(field(a, "kind"), ["move", "level", "funding"] as const, "type d'alerte");
      return {
        routineId: routineId(field(a, "routineId")),
        name: text(field(a, "name")),
        kind,
        enabled: flag(field(a, "enabled")),
        pauseUntilMs: nullable(number)(field(a, "pauseUntilMs")),
        lastFiredMs: nullable(number)(field(a, "lastFiredMs")),
        markets: array(field(a, "markets")).map((m): WatchMarket => {
          const base = { asset: text(field(m, "asset")), asOfMs: number(field(m, "asOfMs")) };
          if (kind === "move")
            return {
              ...base,
              changePct: nullable(decimal)(field(m, "changePct")),
              thresholdPct: number(field(m, "thresholdPct")),
              beyond: flag(field(m, "beyond")),
            };
          if (kind === "funding")
            return {
              ...base,
              fundingPct: decimal(field(m, "fundingPct")),
              thresholdPct: number(field(m, "thresholdPct")),
              beyond: flag(field(m, "beyond")),
            };
          return {
            ...base,
            price: nullable(decimal)(field(m, "price")),
            levels: array(field(m, "levels")).map((l) => ({
              id: text(field(l, "id")),
              label: text(field(l, "label")),
              value: decimal(field(l, "value")),
              distancePct: decimal(field(l, "distancePct")),
            })),
          };
        }),
      };
    }),
  };
}

export interface DayPlan {
  readonly zone: string;
  readonly startMs: number;
  readonly endMs: number;
  readonly sessions: { id: string; label: string; opensMs: number }[];
  readonly runs: { routineId: string; atMs: number }[];
}

export function readDayPlan(value: unknown): DayPlan {
  return {
    zone: text(field(value, "zone")),
    startMs: number(field(value, "startMs")),
    endMs: number(field(value, "endMs")),
    sessions: array(field(value, "sessions")).map((s) => ({
      id: text(field(s, "id")),
      label: text(field(s, "label")),
      opensMs: number(field(s, "opensMs")),
    })),
    runs: array(field(value, "runs")).map((r) => ({
      routineId: routineId(field(r, "routineId")),
      atMs: number(field(r, "atMs")),
    })),
  };
}

export interface RoutinesHealth {
  readonly phase: number;
  readonly hosted: boolean;
  readonly ai: { model: string; key: "configured" | "missing" | "empty" | "unreadable" };
  readonly scheduler: { running: boolean; startedMs: number | null };
  readonly limits: { maxRoutines: number; maxRunsPerDay: number; runsToday: number } | null;
  readonly sources: {
    id: string;
    label: string;
    state: "ok" | "unavailable" | "unconfigured";
    note: string | null;
  }[];
}

export function readLimits(value: unknown): NonNullable<RoutinesHealth["limits"]> {
  return {
    maxRoutines: integer(field(value, "maxRoutines")),
    maxRunsPerDay: integer(field(value, "maxRunsPerDay")),
    runsToday: integer(field(value, "runsToday")),
  };
}

export function readHealth(value: unknown): RoutinesHealth {
  if (field(value, "status") !== "ok") throw unexpected("état du service des routines inconnu");
  if (field(value, "service") !== "routines")
    throw unexpected("ce service n'est pas celui des routines");
  if (field(value, "trading") !== false)
    throw unexpected("le service des routines ne doit passer aucun ordre");
  const ai = object(value, "ai");
  const scheduler = object(value, "scheduler");
  return {
    phase: number(field(value, "phase")),
    hosted: flag(field(value, "hosted")),
    ai: {
      model: text(field(ai, "model")),
      key: enumOf(
        field(ai, "key"),
        ["configured", "missing", "empty", "unreadable"] as const,
        "état de la clé de l'IA",
      ),
    },
    scheduler: {
      running: flag(field(scheduler, "running")),
      startedMs: nullable(number)(field(scheduler, "startedMs")),
    },
    limits: optional(value, "limits", readLimits, null),
    sources: array(field(value, "sources")).map((s) => ({
      id: text(field(s, "id")),
      label: text(field(s, "label")),
      state: enumOf(
        field(s, "state"),
        ["ok", "unavailable", "unconfigured"] as const,
        "état de source",
      ),
      note: optional(s, "note", nullable(text), null),
    })),
  };
}
