import { isWalletAddress } from "../trending";
import type { GhostPeriod, GhostRunSummary } from "./ghostRecords";

// The Copy view's own record: its tab, the wallet open, the wallets studied and those removed
// from the page. Stored under `tavro.copy.v1`; invalid entries are dropped on reading.

export const VIEW_KEY = "tavro.copy.v1";
export const RECENT_MAX = 24;
export const UNTENABLE_MS = 86_400_000;

export interface CopyViewRecord {
  readonly section: "ghost" | "live";
  readonly address: string;
  readonly recent: readonly string[];
  readonly hidden: Readonly<Record<string, number>>;
}

export const DEFAULT_VIEW: CopyViewRecord = {
  section: "ghost",
  address: "",
  recent: [],
  hidden: {},
};

export function readViewRecord(raw: string | null): CopyViewRecord {
  let stored: unknown = null;
  try {
    stored = raw === null ? null : JSON.parse(raw);
  } catch {
    stored = null;
  }
  const s = (typeof stored === "object" && stored !== null ? stored : {}) as Record<
    string,
    unknown
  >;
  const valid = (a: unknown): a is string => typeof a === "string" && isWalletAddress(a);
  const recent: string[] = [];
  if (Array.isArray(s.recent))
    for (const a of s.recent)
      if (valid(a) && !recent.includes(a.toLowerCase()) && recent.length < RECENT_MAX)
        recent.push(a.toLowerCase());
  const hidden: Record<string, number> = {};
  if (typeof s.hidden === "object" && s.hidden !== null)
    for (const [a, at] of Object.entries(s.hidden as Record<string, unknown>))
      if (isWalletAddress(a) && typeof at === "number" && Number.isFinite(at))
        hidden[a.toLowerCase()] = at;
  return {
    section: s.section === "live" ? "live" : "ghost",
    address: valid(s.address) ? s.address.toLowerCase() : "",
    recent,
    hidden,
  };
}

export function loadView(): CopyViewRecord {
  try {
    return readViewRecord(window.localStorage.getItem(VIEW_KEY));
  } catch {
    return DEFAULT_VIEW;
  }
}

export function saveView(record: CopyViewRecord): void {
  try {
    window.localStorage.setItem(VIEW_KEY, JSON.stringify(record));
  } catch {
    // Dropped: the view keeps working on what it holds.
  }
}

/** One thing done with a wallet: a ghost run or a live copy. */
export interface Activity {
  readonly address: string;
  readonly at: number;
  readonly what: string;
}

export interface RecentWallet {
  readonly address: string;
  /** The newest activity, when one is known. */
  readonly latest: Activity | null;
}

/** The activities' wallets, newest first, in front of the stored ones; duplicates dropped, 24 kept. */
export function mergeRecents(
  activities: readonly Activity[],
  stored: readonly string[],
): RecentWallet[] {
  const latest = new Map<string, Activity>();
  for (const a of [...activities].sort((x, y) => y.at - x.at))
    if (!latest.has(a.address)) latest.set(a.address, a);
  const order = [...latest.keys(), ...stored];
  const out: RecentWallet[] = [];
  for (const address of order) {
    if (out.some((w) => w.address === address)) continue;
    out.push({ address, latest: latest.get(address) ?? null });
    if (out.length >= RECENT_MAX) break;
  }
  return out;
}

/** Hidden while the removal is at or after its newest activity; new activity brings it back. */
export function isShown(wallet: RecentWallet, hidden: Readonly<Record<string, number>>): boolean {
  const removedAt = hidden[wallet.address];
  if (removedAt === undefined) return true;
  return wallet.latest !== null && wallet.latest.at > removedAt;
}

/** Puts a wallet first and shows it again (a launch, a live copy started). */
export function bringFirst(record: CopyViewRecord, address: string): CopyViewRecord {
  const { [address]: _, ...hidden } = record.hidden;
  return {
    ...record,
    recent: [address, ...record.recent.filter((a) => a !== address)].slice(0, RECENT_MAX),
    hidden,
  };
}

/**
 * The periods the newest run of a wallet found untenable, while that run failed less than a day
 * ago. A summary carries no failure time: its launch instant (`createdAt`) stands for it.
 */
export function untenablePeriods(
  runs: readonly GhostRunSummary[],
  now: number,
): ReadonlyMap<GhostPeriod, string> {
  const newest = runs[0];
  const out = new Map<GhostPeriod, string>();
  if (newest?.state !== "failed" || now - newest.createdAt >= UNTENABLE_MS) return out;
  for (const u of newest.impossible) out.set(u.days, u.why);
  return out;
}

/** The run to keep selected after a list is read: the same one if still listed, else the first. */
export function keptSelection(
  runs: readonly GhostRunSummary[],
  selected: string | null,
): string | null {
  if (selected !== null && runs.some((r) => r.id === selected)) return selected;
  return runs[0]?.id ?? null;
}

const RANK = { queued: 0, running: 1, done: 2, failed: 2 } as const;

/** Newer state wins: a finished run is never turned back, a run never goes back a phase. */
export function supersedes(
  next: { state: keyof typeof RANK; phaseIndex: number },
  current: { state: keyof typeof RANK; phaseIndex: number },
): boolean {
  if (RANK[next.state] !== RANK[current.state]) return RANK[next.state] > RANK[current.state];
  return next.phaseIndex >= current.phaseIndex;
}
