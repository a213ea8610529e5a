import { clock, frenchDecimal, plural, signedPct } from "./routineFormats";
import type { AgendaEvent, NewsItem, ReportBlock } from "./routineRecords";

export const BLOCK_LABELS: Record<string, string> = {
  variations: "Variations",
  previous_session: "Session précédente",
  key_levels: "Niveaux clés",
  volatility: "Volatilité",
  funding: "Funding",
  open_interest: "Open interest et volume",
  news: "Actualités",
  agenda: "Agenda",
  summary: "En bref",
};

const NOTHING: Record<string, string> = {
  news: "aucune actualité pour ces marchés sur la période.",
  agenda: "aucun événement économique sur la période.",
  summary: "pas de résumé pour ce rapport.",
};

const pct = (v: string | null | undefined) => `${frenchDecimal(v)}\u00a0%`;
const dollars = (v: string | null | undefined) => `${frenchDecimal(v, 0)}\u00a0$`;
const present = (v: string | null | undefined): v is string => v !== null && v !== undefined;

/** "prévu 0.3%, précédent 0.2%, publié 0.4%": the values the calendar gave, as it wrote them. */
export function agendaValues(e: AgendaEvent): string {
  return (
    [
      ["prévu", e.forecast],
      ["précédent", e.previous],
      ["publié", e.actual],
    ] as const
  )
    .filter(([, v]) => v !== null)
    .map(([k, v]) => `${k} ${v}`)
    .join(", ");
}

function agendaFact(e: AgendaEvent, zone?: string): string {
  const values = agendaValues(e);
  return `${e.timeMs === null ? "journée" : clock(e.timeMs, zone)} ${e.country} ${e.name}${values ? ` (${values})` : ""}${e.importance === "high" ? ", importance forte" : ""} · ${e.source}`;
}

/** What one market's row of a block says, without the market's name ("de 1 à 2, clôture 3"). */
export function marketFacts(block: ReportBlock, row: Record<string, string | null>): string[] {
  const parts: string[] = [];
  switch (block.id) {
    case "variations":
      for (const [k, span] of [
        ["change1hPct", "1 h"],
        ["change24hPct", "24 h"],
        ["change7dPct", "7 j"],
      ] as const)
        if (present(row[k])) parts.push(`${signedPct(row[k])} sur ${span}`);
      break;
    case "previous_session":
      parts.push(
        `de ${frenchDecimal(row.low)} à ${frenchDecimal(row.high)}, ${block.extra.complete !== false ? "clôture" : "dernière clôture 5 min"} ${frenchDecimal(row.close)}${present(row.closeInRangePct) ? ` (${pct(row.closeInRangePct)} du range)` : ""}`,
      );
      break;
    case "key_levels":
      if (present(row.previousDayLow) && present(row.previousDayHigh))
        parts.push(
          `veille de ${frenchDecimal(row.previousDayLow)} à ${frenchDecimal(row.previousDayHigh)}`,
        );
      if (present(row.weekOpen))
        parts.push(`ouverture de la semaine ${frenchDecimal(row.weekOpen)}`);
      break;
    case "volatility":
      if (present(row.averageRangePct)) parts.push(`amplitude moyenne ${pct(row.averageRangePct)}`);
      if (present(row.todayRangePct)) parts.push(`du jour ${pct(row.todayRangePct)}`);
      if (present(row.todayVsAveragePct))
        parts.push(`soit ${pct(row.todayVsAveragePct)} de l'habitude`);
      break;
    case "funding":
      parts.push(`${pct(row.hourlyPct)} par heure, ${pct(row.annualizedPct)} sur un an`);
      break;
    case "open_interest":
      if (present(row.openInterestUsd)) parts.push(`open interest ${dollars(row.openInterestUsd)}`);
      if (present(row.volumeUsd)) parts.push(`volume 24 h ${dollars(row.volumeUsd)}`);
      break;
    default:
      break;
  }
  return parts;
}

function facts(block: ReportBlock, zone?: string): string[] {
  if (block.id === "agenda") return block.events.map((e) => agendaFact(e, zone));
  return block.rows.flatMap((row): string[] => {
    const asset = row.asset ?? "";
    const parts = marketFacts(block, row);
    if (parts.length > 0) return [`${asset} ${parts.join(", ")}`];
    return block.id === "variations" ? [`${asset} : indisponible`] : [];
  });
}

/** A short report's line for one block (news: `newsLine`, whose items are links). */
export function shortLine(block: ReportBlock, zone?: string): string {
  const label = BLOCK_LABELS[block.id] ?? block.id;
  if (block.status !== "ok") {
    const mark = block.status === "partial" ? "partiel" : "indisponible";
    const found = block.status === "partial" ? facts(block, zone) : [];
    return `${label} : ${mark}${block.note ? ` (${block.note})` : ""}${found.length ? ` · ${found.join(" · ")}` : ""}`;
  }
  const found = block.id === "summary" ? block.lines : facts(block, zone);
  return found.length
    ? `${label} : ${found.join(" · ")}`
    : `${label} : ${NOTHING[block.id] ?? "rien à signaler."}`;
}

/** The items a reader can open (a web address), and how many were set aside for their link. */
export function readableNews(block: ReportBlock): { items: NewsItem[]; setAside: number } {
  const items = block.news.filter((n) => n.url !== null);
  return { items, setAside: block.news.length - items.length };
}

export interface NewsLine {
  /** "Actualités : " and, for a partial or unavailable block, its mark and note. */
  readonly lead: string;
  /** The first 3 readable items, each a link with "({source}, {time}[, non lu par l'IA])". */
  readonly items: { title: string; url: string; tail: string }[];
  /** " · 2 autres actualités dans le détail · 1 actualité écartée : …", or the nothing text. */
  readonly rest: string;
}

/** A short report's news line: the first 3 readable items as links, then what is left. */
export function newsLine(block: ReportBlock, zone?: string): NewsLine {
  const label = BLOCK_LABELS.news;
  if (block.status === "unavailable") return { lead: shortLine(block, zone), items: [], rest: "" };
  const { items, setAside } = readableNews(block);
  const mark = block.status === "partial" ? `partiel${block.note ? ` (${block.note})` : ""}` : "";
  const shown = items.slice(0, 3).map((n) => ({
    title: n.title,
    url: n.url ?? "",
    tail: ` (${n.source}, ${clock(n.publishedMs, zone)}${n.aiInput ? "" : ", non lu par l'IA"})`,
  }));
  const rest: string[] = [];
  const more = items.length - shown.length;
  if (more > 0)
    rest.push(`${more} ${plural(more, "autre actualité", "autres actualités")} dans le détail`);
  if (setAside > 0)
    rest.push(
      `${setAside} ${plural(setAside, "actualité écartée", "actualités écartées")} : lien vers la source illisible`,
    );
  if (shown.length === 0 && rest.length === 0)
    return { lead: `${label} : ${mark || NOTHING.news}`, items: [], rest: "" };
  return {
    lead: `${label} : ${mark ? `${mark} · ` : ""}`,
    items: shown,
    rest: `${shown.length && rest.length ? " · " : ""}${rest.join(" · ")}`,
  };
}
