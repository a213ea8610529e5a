// The archive card's wording: sizes, dollars, months and the sentences built from the status.
import { NBSP } from "../../kit/formats/frenchText";
import { parisAt } from "../amounts";
import type { ArchiveStatus, Check, Job, KeyState, Plan, Sample } from "./archiveReaders";

const decimals = (digits: number, max = digits) =>
  new Intl.NumberFormat("fr-FR", { minimumFractionDigits: digits, maximumFractionDigits: max });
const integer = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 0 });

/** "1,23 Go" from a billion bytes, then "Mo", "ko" and "o". */
export function bytesText(bytes: number): string {
  if (bytes >= 1_000_000_000) return `${decimals(2).format(bytes / 1e9)}${NBSP}Go`;
  if (bytes >= 1_000_000) return `${decimals(0, 1).format(bytes / 1e6)}${NBSP}Mo`;
  if (bytes >= 1000) return `${decimals(0, 1).format(bytes / 1000)}${NBSP}ko`;
  return `${integer.format(bytes)}${NBSP}o`;
}

export function dollars(usd: number, digits = 2): string {
  return `${decimals(digits).format(usd)}${NBSP}$`;
}

export function count(n: number): string {
  return integer.format(n);
}

const monthWords = new Intl.DateTimeFormat("fr-FR", {
  month: "long",
  year: "numeric",
  timeZone: "UTC",
});

/** "novembre 2026" for "2026-11". */
export function monthText(month: string): string {
  const [y, m] = month.split("-").map(Number);
  if (!y || !m) return month;
  return monthWords.format(Date.UTC(y, m - 1, 1));
}

/** "02/06/2025" for "2025-06-02". */
export function dayText(day: string): string {
  const [y, m, d] = day.split("-");
  return y && m && d ? `${d}/${m}/${y}` : day;
}

/** "le 14/02 à 5 h" for an hour counted from the month's start. */
export function hourOfMonth(month: string, hour: number): string {
  const [y, m] = month.split("-").map(Number);
  const at = new Date(Date.UTC(y ?? 1970, (m ?? 1) - 1, 1) + hour * 3_600_000);
  const two = (v: number) => String(v).padStart(2, "0");
  return `${two(at.getUTCDate())}/${two(at.getUTCMonth() + 1)} à ${at.getUTCHours()}${NBSP}h`;
}

const plural = (n: number, one: string, many: string) => (n > 1 ? many : one);

export function keyStateText(state: KeyState): string {
  // Keys never go in a file of the project: the texts point to the system's vault.
  if (state === "missing") return "Le coffre du système n'a pas encore de clé d'AWS pour Tavro.";
  if (state === "empty") return "Le coffre du système n'a pas encore les deux clés d'AWS.";
  if (state === "unreadable") return "Le coffre du système est illisible.";
  return "Les clés d'AWS ne sont pas trouvées.";
}

export function keyPill(status: ArchiveStatus): string {
  if (status.keys.state === "configured" && status.keys.source === null)
    return "Archive simulée : sans clé";
  return status.keys.state === "configured" ? "Clés AWS trouvées" : "Clés AWS absentes";
}

export function catalogueOption(m: {
  month: string;
  days: number;
  daysInMonth: number;
  complete: boolean;
}): string {
  return m.complete
    ? `${monthText(m.month)} · complet`
    : `${monthText(m.month)} · ${m.days} ${plural(m.days, "jour", "jours")} sur ${m.daysInMonth}`;
}

export function defaultMonth(status: ArchiveStatus): string | null {
  const months = status.catalogue?.months ?? [];
  return (months.find((m) => m.complete) ?? months[0])?.month ?? null;
}

export function planLines(plan: Plan, status: ArchiveStatus): string[] {
  const p = status.prices;
  const lines = [
    `${count(plan.files)} fichiers pour ${count(plan.hours)} heures${
      plan.missingCount > 0
        ? ` · ${count(plan.missingCount)} ${plural(plan.missingCount, "heure absente", "heures absentes")} de l'archive`
        : " · aucune heure absente"
    } · ${bytesText(plan.totalBytes)}`,
    `Déjà sur le poste : ${bytesText(plan.keptBytes)} · reste à lire : ${bytesText(plan.toReadBytes)}, soit environ ${dollars(
      plan.cost.totalUsd,
    )} au prix d'AWS (${dollars(p.transferUsdPerGb, 3)} le Go sortant de Tokyo, relevé le ${dayText(
      p.readOn,
    )}), hors des ${count(p.freeTransferGbPerMonth)}${NBSP}Go qu'AWS offre chaque mois.`,
  ];
  if (plan.missingCount > 0 && plan.missingCount < plan.hours) {
    lines.push(
      `Absentes : ${plan.missing
        .slice(0, 4)
        .map((h) => hourOfMonth(plan.month, h))
        .join(", ")}…`,
    );
  }
  if (plan.unplacedCount > 0) {
    lines.push(
      `${count(plan.unplacedCount)} ${plural(
        plan.unplacedCount,
        "nom de fichier inattendu, laissé",
        "noms de fichiers inattendus, laissés",
      )} de côté : ${plan.unplaced[0] ?? ""}`,
    );
  }
  return lines;
}

export function sampleCostText(plan: Plan, status: ArchiveStatus): string {
  const size = plan.firstFile?.size ?? 0;
  return `La première heure du mois, environ ${dollars(
    (size / 1e9) * status.prices.transferUsdPerGb,
    3,
  )} : le format se vérifie avant le mois entier.`;
}

export function sampleLines(s: Sample): string[] {
  const coins = s.coins
    .slice(0, 4)
    .map(([coin, fills]) => ` · ${coin} ${count(fills)}`)
    .join("");
  const lines = [
    `${count(s.stats.fills)} exécutions de ${count(s.wallets)} wallets en une heure${coins}`,
  ];
  if (!s.readable) {
    lines.push(
      `${count(s.stats.unknownLines)} lignes et ${count(s.stats.unknownEvents)} évènements d'une autre forme, ${count(
        s.stats.unreadable,
      )} exécutions illisibles : le mois attend que la lecture soit corrigée.`,
    );
  }
  if (s.offsetMs !== null) lines.push(offsetText(s.offsetMs));
  return lines;
}

export function offsetText(offsetMs: number): string {
  if (offsetMs >= 0 && offsetMs < 3_600_000) return "Les heures des dossiers sont en UTC.";
  return `Le premier bloc est à ${decimals(1).format(offsetMs / 3_600_000)}${NBSP}h du début de l'heure du dossier.`;
}

/** The ceiling field's first value, in gigabytes: what is left to read plus 5 %. */
export function ceilingEstimate(toReadBytes: number): number {
  return Math.max(0.01, Math.ceil((toReadBytes * 1.05) / 10_000_000) / 100);
}

export function ceilingFieldText(gigabytes: number): string {
  return decimals(2).format(gigabytes).replace(/\s/gu, "");
}

/** The ceiling typed in gigabytes, in bytes; null when it is not a number above 0. */
export function ceilingBytes(typed: string): number | null {
  const cleaned = typed.replace(/[\s\u00a0\u202f]/gu, "").replace(",", ".");
  if (!/^\d+(\.\d+)?$/.test(cleaned)) return null;
  const bytes = Math.round(Number(cleaned) * 1e9);
  return bytes > 0 ? bytes : null;
}

export function fetchQuestion(
  month: string,
  ceiling: number,
  plan: Plan,
  status: ArchiveStatus,
): string {
  const cost = (Math.min(ceiling, plan.toReadBytes) / 1e9) * status.prices.transferUsdPerGb;
  return `Lire ${monthText(month)} : jusqu'à ${bytesText(ceiling)} transférés depuis AWS, environ ${dollars(
    cost,
  )} hors de l'offre gratuite. La lecture s'arrête avant de dépasser ce plafond.`;
}

export function checkBefore(status: ArchiveStatus): string {
  const c = status.check;
  return `${count(c.wallets)} wallets du mois, de ${count(c.minFills)} à ${count(
    c.maxFills,
  )} exécutions chacun, comparés exécution par exécution à ce que publie l'API, quand elle publie encore tout leur mois.`;
}

export function checkVerdict(c: Check): "Rien à comparer" | "Concordant" | "Écarts" {
  if (c.compared === 0) return "Rien à comparer";
  return c.onlyArchive === 0 && c.onlyApi === 0 ? "Concordant" : "Écarts";
}

export function checkLines(c: Check, now = Date.now()): string[] {
  const lines = [
    `${count(c.compared)} wallets comparés : ${count(c.matched)} exécutions identiques, ${count(
      c.onlyArchive,
    )} seulement dans l'archive, ${count(c.onlyApi)} seulement dans l'API.`,
  ];
  if (c.skipped > 0)
    lines.push(
      `${count(c.skipped)} wallets laissés de côté : l'API ne publie plus tout leur mois.`,
    );
  lines.push(`Contrôlé ${parisAt(c.checkedAtMs, now)}.`);
  return lines;
}

const PHASES: Record<string, string> = {
  start: "Démarrage",
  sample: "Lecture de l'heure",
  download: "Téléchargement et rangement",
  build: "Regroupement par wallet",
  check: "Contrôle contre l'API",
};
const FINISHED: Record<string, string> = {
  done: "terminée",
  stopped: "arrêtée",
  failed: "échouée",
};

export function phaseLabel(phase: string): string {
  return PHASES[phase] ?? phase;
}

export function jobRunning(job: Job | null): boolean {
  return job !== null && job.state === "running" && !job.interrupted;
}

export function jobLine(job: Job, now = Date.now()): string {
  const head = `${phaseLabel(job.phase)} · ${monthText(job.month)}`;
  if (jobRunning(job)) {
    return `${head} · ${count(job.done)} / ${count(job.total)} · ${bytesText(job.transferred)} transférés${
      job.capBytes !== null ? ` sur ${bytesText(job.capBytes)} permis` : ""
    }`;
  }
  if (job.interrupted) return `${head} : interrompue (le moteur a redémarré).`;
  const at = job.finishedAtMs !== null ? ` ${parisAt(job.finishedAtMs, now)}` : "";
  return `${head} : ${FINISHED[job.state] ?? job.state}${at}. ${bytesText(job.transferred)} transférés.`;
}

export function resumable(job: Job | null): boolean {
  return job !== null && (job.interrupted || job.state === "stopped");
}

export function footText(status: ArchiveStatus): string {
  return `Sur le poste : ${bytesText(status.disk.rawBytes)} bruts, ${bytesText(
    status.disk.storeBytes,
  )} rangés par wallet · ${status.bucket} (${status.region})`;
}

export function pastKeyText(key: string): string {
  if (key === "missing") return "Le coffre du système n'a pas encore de clé de Dwellir pour Tavro.";
  if (key === "empty") return "Le coffre du système n'a pas encore la clé DWELLIR_API_KEY.";
  if (key === "unreadable") return "Le coffre du système est illisible.";
  return "La clé n'est pas en place.";
}
