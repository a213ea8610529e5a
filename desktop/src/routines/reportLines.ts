import { frenchDecimal, signedPct } from "./routineFormats";
import type { ReportBlock } from "./routineRecords";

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

function facts(block: ReportBlock): string[] {
  const complete = block.extra.complete !== false;
  return block.rows.flatMap((row): string[] => {
    const asset = row.asset ?? "";
    switch (block.id) {
      case "variations": {
        const parts = (
          [
            ["change1hPct", "1 h"],
            ["change24hPct", "24 h"],
            ["change7dPct", "7 j"],
          ] as const
        )
          .filter(([k]) => present(row[k]))
          .map(([k, span]) => `${signedPct(row[k])} sur ${span}`);
        return [parts.length ? `${asset} ${parts.join(", ")}` : `${asset} : indisponible`];
      }
      case "previous_session":
        return [
          `${asset} de ${frenchDecimal(row.low)} à ${frenchDecimal(row.high)}, ${complete ? "clôture" : "dernière clôture 5 min"} ${frenchDecimal(row.close)}${present(row.closeInRangePct) ? ` (${pct(row.closeInRangePct)} du range)` : ""}`,
        ];
      case "key_levels": {
        const parts: string[] = [];
        if (present(row.previousDayLow) && present(row.previousDayHigh))
          parts.push(
            `veille de ${frenchDecimal(row.previousDayLow)} à ${frenchDecimal(row.previousDayHigh)}`,
          );
        if (present(row.weekOpen))
          parts.push(`ouverture de la semaine ${frenchDecimal(row.weekOpen)}`);
        return parts.length ? [`${asset} ${parts.join(", ")}`] : [];
      }
      case "volatility": {
        const parts: string[] = [];
        if (present(row.averageRangePct))
          parts.push(`amplitude moyenne ${pct(row.averageRangePct)}`);
        if (present(row.todayRangePct)) parts.push(`du jour ${pct(row.todayRangePct)}`);
        if (present(row.todayVsAveragePct))
          parts.push(`soit ${pct(row.todayVsAveragePct)} de l'habitude`);
        return parts.length ? [`${asset} ${parts.join(", ")}`] : [];
      }
      case "funding":
        return [`${asset} ${pct(row.hourlyPct)} par heure, ${pct(row.annualizedPct)} sur un an`];
      case "open_interest": {
        const parts: string[] = [];
        if (present(row.openInterestUsd))
          parts.push(`open interest ${dollars(row.openInterestUsd)}`);
        if (present(row.volumeUsd)) parts.push(`volume 24 h ${dollars(row.volumeUsd)}`);
        return parts.length ? [`${asset} ${parts.join(", ")}`] : [];
      }
      default:
        return [];
    }
  });
}

/** A short report's line for one block. */
export function shortLine(block: ReportBlock): string {
  const label = BLOCK_LABELS[block.id] ?? block.id;
  if (block.status !== "ok") {
    const mark = block.status === "partial" ? "partiel" : "indisponible";
    const found = block.status === "partial" ? facts(block) : [];
    return `${label} : ${mark}${block.note ? ` (${block.note})` : ""}${found.length ? ` · ${found.join(" · ")}` : ""}`;
  }
  const found = block.id === "summary" ? block.lines : facts(block);
  return found.length
    ? `${label} : ${found.join(" · ")}`
    : `${label} : ${NOTHING[block.id] ?? "rien à signaler."}`;
}
