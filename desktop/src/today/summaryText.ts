import type { SummaryState } from "./dailyRecords";
import { parisHour, parisLongDay, parisTime, sameParisDay } from "./parisTime";

const NBSP = "\u00a0";
const SLOT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2})$/;

/** The slot's label and its "of" form: "13 h" / "de 13 h", "hier, 7 h" / "d'hier, 7 h"… */
export function slotLabels(
  slot: string,
  slotStartMs: number,
  now: number,
): { label: string; of: string } {
  const match = SLOT.exec(slot);
  if (!match) return { label: parisTime(slotStartMs), of: `de ${parisTime(slotStartMs)}` };
  const hour = `${Number(match[4])}${NBSP}h`;
  if (sameParisDay(slotStartMs, now)) return { label: hour, of: `de ${hour}` };
  if (sameParisDay(slotStartMs, now - 86_400_000))
    return { label: `hier, ${hour}`, of: `d'hier, ${hour}` };
  const day = parisLongDay(slotStartMs);
  return { label: `${day}, ${hour}`, of: `du ${day}, ${hour}` };
}

/** The model's name as shown. */
export function modelName(id: string): string {
  if (id === "claude-haiku-5-5") return "Claude Haiku 5.5";
  if (id === "claude-sonnet-5-5") return "Claude Sonnet 5.5";
  return id;
}

/** The spacing pass: narrow no-break spaces inside grouped numbers, a no-break space before units. */
export function spaced(text: string): string {
  const grouped = text.replace(
    /\b(\d{1,3}(?:[ \u00a0]\d{3})+)(,\d+)?(?=[ \u00a0\u202f]?(?:%|k\$|M\$|Md\$|\$|pb)(?![\p{L}\d]))/gu,
    (_all, whole: string, fraction: string | undefined) =>
      `${whole.replace(/[ \u00a0]/g, "\u202f")}${fraction ?? ""}`,
  );
  return grouped.replace(/(\d)[ \u202f](%|k\$|M\$|Md\$|\$|pb)(?![\p{L}\d])/gu, `$1${NBSP}$2`);
}

/** Whether the state asks for the summary to be written now, for a slot not yet asked. */
export function shouldAsk(state: SummaryState, asked: string | null): boolean {
  return state.status === "due" && state.slot !== asked;
}

export function nextHour(ms: number): string {
  return `${parisHour(ms)}${NBSP}h`;
}
