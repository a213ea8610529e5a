import {
  array,
  field,
  flag,
  isPlainObject,
  number,
  text,
  unexpected,
} from "../../foundation/readers";

export type KeyState = "configured" | "missing" | "empty" | "unreadable";
export type JobKind = "sample" | "fetch" | "check";
export type JobState = "running" | "done" | "stopped" | "failed";

export interface Stats {
  blocks: number;
  events: number;
  fills: number;
  unknownLines: number;
  unknownEvents: number;
  unreadable: number;
  lineKeys: string[];
}

export interface Cost {
  gigabytes: number;
  transferUsd: number;
  requestsUsd: number;
  totalUsd: number;
}

export interface Plan {
  month: string;
  listedAtMs: number;
  files: number;
  hours: number;
  missing: number[];
  missingCount: number;
  unplaced: string[];
  unplacedCount: number;
  totalBytes: number;
  keptFiles: number;
  keptBytes: number;
  toReadBytes: number;
  cost: Cost;
  firstFile: { key: string; label: string; size: number } | null;
}

export interface Sample {
  month: string;
  key: string;
  day: string;
  hour: number;
  size: number;
  readAtMs: number;
  stats: Stats;
  wallets: number;
  coins: [string, number][];
  readable: boolean;
  offsetMs: number | null;
}

export interface MonthRead {
  month: string;
  builtAtMs: number;
  hours: number;
  missing: number[];
  missingCount: number;
  stats: Stats;
  wallets: number;
  storeBytes: number;
}

export interface Check {
  month: string;
  checkedAtMs: number;
  compared: number;
  skipped: number;
  matched: number;
  onlyArchive: number;
  onlyApi: number;
}

export interface Job {
  kind: JobKind;
  month: string;
  state: JobState;
  phase: string;
  done: number;
  total: number;
  bytesDone: number;
  bytesTotal: number;
  transferred: number;
  capBytes: number | null;
  startedAtMs: number;
  updatedAtMs: number;
  finishedAtMs: number | null;
  error: string | null;
  interrupted: boolean;
}

export interface ArchiveStatus {
  bucket: string;
  region: string;
  dataset: string;
  firstDay: string;
  keys: { state: KeyState; source: "environment" | "file" | null };
  prices: {
    transferUsdPerGb: number;
    getUsdPer10k: number;
    listUsdPer1k: number;
    freeTransferGbPerMonth: number;
    readOn: string;
  };
  catalogue: {
    listedAtMs: number;
    months: { month: string; days: number; daysInMonth: number; complete: boolean }[];
  } | null;
  plans: Plan[];
  samples: Sample[];
  months: MonthRead[];
  inProgress: string[];
  checks: Check[];
  job: Job | null;
  disk: { rawBytes: number; storeBytes: number };
  check: { wallets: number; minFills: number; maxFills: number };
}

export interface PastFillsStatus {
  key: string;
  keySource: string | null;
  day: string;
  used: number;
  daily: number;
  month: string;
  monthUsed: number;
  monthly: number;
  perTrader: number;
  firstMs: number;
}

function whole(value: unknown): number {
  const n = number(value);
  if (!Number.isInteger(n)) throw unexpected("nombre entier attendu");
  return n;
}

function nullable<T>(value: unknown, read: (v: unknown) => T): T | null {
  return value === null ? null : read(value);
}

function word<const T extends string>(value: unknown, allowed: readonly T[], name: string): T {
  if (typeof value !== "string" || !(allowed as readonly string[]).includes(value)) {
    throw unexpected(`${name} inconnu : ${String(value)}`);
  }
  return value as T;
}

const wholes = (v: unknown) => array(v).map(whole);
const texts = (v: unknown) => array(v).map(text);
const n = (v: unknown, k: string) => whole(field(v, k));

function readStats(v: unknown): Stats {
  return {
    blocks: n(v, "blocks"),
    events: n(v, "events"),
    fills: n(v, "fills"),
    unknownLines: n(v, "unknownLines"),
    unknownEvents: n(v, "unknownEvents"),
    unreadable: n(v, "unreadable"),
    lineKeys: texts(field(v, "lineKeys")),
  };
}

function readPlan(v: unknown): Plan {
  const cost = field(v, "cost");
  return {
    month: text(field(v, "month")),
    listedAtMs: n(v, "listedAtMs"),
    files: n(v, "files"),
    hours: n(v, "hours"),
    missing: wholes(field(v, "missing")),
    missingCount: n(v, "missingCount"),
    unplaced: texts(field(v, "unplaced")),
    unplacedCount: n(v, "unplacedCount"),
    totalBytes: n(v, "totalBytes"),
    keptFiles: n(v, "keptFiles"),
    keptBytes: n(v, "keptBytes"),
    toReadBytes: n(v, "toReadBytes"),
    cost: {
      gigabytes: number(field(cost, "gigabytes")),
      transferUsd: number(field(cost, "transferUsd")),
      requestsUsd: number(field(cost, "requestsUsd")),
      totalUsd: number(field(cost, "totalUsd")),
    },
    firstFile: nullable(field(v, "firstFile"), (f) => ({
      key: text(field(f, "key")),
      label: text(field(f, "label")),
      size: n(f, "size"),
    })),
  };
}

function readSample(v: unknown): Sample {
  return {
    month: text(field(v, "month")),
    key: text(field(v, "key")),
    day: text(field(v, "day")),
    hour: n(v, "hour"),
    size: n(v, "size"),
    readAtMs: n(v, "readAtMs"),
    stats: readStats(field(v, "stats")),
    wallets: n(v, "wallets"),
    coins: array(field(v, "coins")).map((pair) => {
      const p = array(pair);
      if (p.length !== 2) throw unexpected("paire attendue");
      return [text(p[0]), whole(p[1])] as [string, number];
    }),
    readable: flag(field(v, "readable")),
    offsetMs: nullable(field(v, "offsetMs"), whole),
  };
}

function readMonth(v: unknown): MonthRead {
  return {
    month: text(field(v, "month")),
    builtAtMs: n(v, "builtAtMs"),
    hours: n(v, "hours"),
    missing: wholes(field(v, "missing")),
    missingCount: n(v, "missingCount"),
    stats: readStats(field(v, "stats")),
    wallets: n(v, "wallets"),
    storeBytes: n(v, "storeBytes"),
  };
}

function readCheck(v: unknown): Check {
  return {
    month: text(field(v, "month")),
    checkedAtMs: n(v, "checkedAtMs"),
    compared: n(v, "compared"),
    skipped: n(v, "skipped"),
    matched: n(v, "matched"),
    onlyArchive: n(v, "onlyArchive"),
    onlyApi: n(v, "onlyApi"),
  };
}

function readJob(v: unknown): Job {
  return {
    kind: word(field(v, "kind"), ["sample", "fetch", "check"], "étape"),
    month: text(field(v, "month")),
    state: word(field(v, "state"), ["running", "done", "stopped", "failed"], "état"),
    phase: text(field(v, "phase")),
    done: n(v, "done"),
    total: n(v, "total"),
    bytesDone: n(v, "bytesDone"),
    bytesTotal: n(v, "bytesTotal"),
    transferred: n(v, "transferred"),
    capBytes: nullable(field(v, "capBytes"), whole),
    startedAtMs: n(v, "startedAtMs"),
    updatedAtMs: n(v, "updatedAtMs"),
    finishedAtMs: nullable(field(v, "finishedAtMs"), whole),
    error: nullable(field(v, "error"), text),
    interrupted: flag(field(v, "interrupted")),
  };
}

/** The archive's status, every archive call's answer. */
export function readArchiveStatus(v: unknown): ArchiveStatus {
  if (!isPlainObject(v)) throw unexpected("objet attendu pour l'archive");
  const keys = field(v, "keys");
  const prices = field(v, "prices");
  const disk = field(v, "disk");
  const check = field(v, "check");
  return {
    bucket: text(field(v, "bucket")),
    region: text(field(v, "region")),
    dataset: text(field(v, "dataset")),
    firstDay: text(field(v, "firstDay")),
    keys: {
      state: word(
        field(keys, "state"),
        ["configured", "missing", "empty", "unreadable"],
        "état des clés",
      ),
      source: nullable(field(keys, "source"), (s) =>
        word(s, ["environment", "file"], "source des clés"),
      ),
    },
    prices: {
      transferUsdPerGb: number(field(prices, "transferUsdPerGb")),
      getUsdPer10k: number(field(prices, "getUsdPer10k")),
      listUsdPer1k: number(field(prices, "listUsdPer1k")),
      freeTransferGbPerMonth: number(field(prices, "freeTransferGbPerMonth")),
      readOn: text(field(prices, "readOn")),
    },
    catalogue: nullable(field(v, "catalogue"), (c) => ({
      listedAtMs: n(c, "listedAtMs"),
      months: array(field(c, "months")).map((m) => ({
        month: text(field(m, "month")),
        days: n(m, "days"),
        daysInMonth: n(m, "daysInMonth"),
        complete: flag(field(m, "complete")),
      })),
    })),
    plans: array(field(v, "plans")).map(readPlan),
    samples: array(field(v, "samples")).map(readSample),
    months: array(field(v, "months")).map(readMonth),
    inProgress: texts(field(v, "inProgress")),
    checks: array(field(v, "checks")).map(readCheck),
    job: nullable(field(v, "job"), readJob),
    disk: { rawBytes: n(disk, "rawBytes"), storeBytes: n(disk, "storeBytes") },
    check: {
      wallets: n(check, "wallets"),
      minFills: n(check, "minFills"),
      maxFills: n(check, "maxFills"),
    },
  };
}

export function readPastFills(v: unknown): PastFillsStatus {
  if (!isPlainObject(v)) throw unexpected("objet attendu pour les exécutions passées");
  return {
    key: text(field(v, "key")),
    keySource: nullable(field(v, "keySource"), text),
    day: text(field(v, "day")),
    used: n(v, "used"),
    daily: n(v, "daily"),
    month: text(field(v, "month")),
    monthUsed: n(v, "monthUsed"),
    monthly: n(v, "monthly"),
    perTrader: n(v, "perTrader"),
    firstMs: n(v, "firstMs"),
  };
}
