import { BLOCK_LABELS, marketFacts } from "./reportLines";
import { frenchDecimal, signedPct } from "./routineFormats";
import type { NewsItem, ReportBlock, ReportSource, RoutineReport } from "./routineRecords";

/** Blocks that are not about one market: they never make the reader switch to markets. */
const NOT_PER_MARKET = new Set(["news", "agenda", "summary"]);

/** The labels of the per-market facts, shorter than the blocks' own. */
const FACT_LABELS: Record<string, string> = {
  previous_session: "Session précédente",
  key_levels: "Niveaux clés",
  volatility: "Volatilité",
  funding: "Funding",
  open_interest: "Open interest",
};

export type ReportMode = "blocks" | "markets";

/** "Par marché" makes sense with several markets and some block that is read market by market. */
export function marketModeAvailable(report: RoutineReport): boolean {
  return report.assets.length > 1 && report.blocks.some((b) => !NOT_PER_MARKET.has(b.id));
}

export interface MarketSection {
  readonly asset: string;
  readonly price: string | null;
  /** "1 h +0,5 % · 24 h −1,2 % · 7 j —", or null without a variations block. */
  readonly changes: string | null;
  readonly facts: { label: string; text: string }[];
  /** The news naming this market; null when the report has no readable news block. */
  readonly news: NewsItem[] | null;
}

function rowOf(block: ReportBlock, asset: string) {
  return block.rows.find((r) => r.asset === asset);
}

/** One section per market of the report, in the report's order of markets. */
export function marketSections(report: RoutineReport): MarketSection[] {
  const variations = report.blocks.find((b) => b.id === "variations");
  const news = report.blocks.find((b) => b.id === "news");
  return report.assets.map((asset) => {
    const row = variations ? rowOf(variations, asset) : undefined;
    const facts = report.blocks
      .filter((b) => FACT_LABELS[b.id] !== undefined)
      .map((b) => {
        const label = FACT_LABELS[b.id] ?? b.id;
        if (b.status === "unavailable") return { label, text: "indisponible" };
        const found = rowOf(b, asset);
        const parts = found ? marketFacts(b, found) : [];
        return { label, text: parts.length ? parts.join(", ") : "—" };
      });
    return {
      asset,
      price: row && row.price !== undefined ? row.price : null,
      changes: variations
        ? (
            [
              ["change1hPct", "1 h"],
              ["change24hPct", "24 h"],
              ["change7dPct", "7 j"],
            ] as const
          )
            .map(([k, span]) => `${span} ${signedPct(row?.[k])}`)
            .join(" · ")
        : null,
      facts,
      news:
        news && news.status !== "unavailable"
          ? news.news.filter((n) => n.url !== null && n.assets.includes(asset))
          : null,
    };
  });
}

/** Every source of the report's blocks once, by name and detail. */
export function allSources(report: RoutineReport): ReportSource[] {
  const seen = new Map<string, ReportSource>();
  for (const b of report.blocks)
    for (const s of b.sources) {
      const key = `${s.name}\u0000${s.detail}`;
      const known = seen.get(key);
      if (!known || (s.asOfMs ?? 0) > (known.asOfMs ?? 0)) seen.set(key, s);
    }
  return [...seen.values()];
}

export interface ContentsEntry {
  readonly id: string;
  readonly label: string;
}

/** The anchor of a place in the report, stable across modes. */
export const anchorOf = (reportId: string, place: string) =>
  `${reportId}-${place.replace(/[^A-Za-z0-9_-]/g, "_")}`;

/** "Dans ce rapport": the summary, then the blocks, or in market mode the markets and the agenda. */
export function contents(report: RoutineReport, mode: ReportMode): ContentsEntry[] {
  const summary = report.blocks.filter((b) => b.id === "summary");
  const head = summary.map(() => ({
    id: anchorOf(report.id, "summary"),
    label: BLOCK_LABELS.summary ?? "En bref",
  }));
  if (mode === "blocks")
    return [
      ...head,
      ...report.blocks
        .filter((b) => b.id !== "summary")
        .map((b) => ({ id: anchorOf(report.id, b.id), label: BLOCK_LABELS[b.id] ?? b.id })),
    ];
  return [
    ...head,
    ...report.assets.map((a) => ({ id: anchorOf(report.id, `market-${a}`), label: a })),
    ...report.blocks
      .filter((b) => b.id === "agenda")
      .map(() => ({ id: anchorOf(report.id, "agenda"), label: BLOCK_LABELS.agenda ?? "Agenda" })),
  ];
}

/** The price of a market written for its section's head. */
export const priceText = (price: string | null) =>
  price === null ? "—" : `prix ${frenchDecimal(price)}`;
