import { MINUS, NBSP } from "../kit/formats/frenchText";
import { fixed, percentage } from "../kit/formats/numberFormats";

// Figure formats shared by every trader view.

export function abbreviatedAddress(address: string): string {
  const digits = address.slice(2);
  return `0x${digits.slice(0, 2).toUpperCase()}…${digits.slice(-4).toUpperCase()}`;
}

/** A drawdown, whatever the sign it was sent with: "−" and its magnitude. */
export function drawdown(value: number): string {
  const percent = Math.abs(value) * 100;
  const shown = fixed(percent, percent < 9.95 ? 1 : 0);
  return percent === 0 ? `${shown}${NBSP}%` : `${MINUS}${shown}${NBSP}%`;
}

export function leverage(value: number): string {
  const tenths = Math.round(value * 10) / 10;
  return `×${fixed(value, tenths < 10 ? 1 : 0)}`;
}

export function riskPerTrade(value: number): string {
  const percent = value * 100;
  return percentage(value, percent < 0.995 ? 2 : percent < 9.95 ? 1 : 0);
}

export function liquidationDistance(value: number): string {
  return value > 1 ? `à plus de 100${NBSP}%` : `à ${percentage(value, 1)}`;
}

export function days(value: number): string {
  return `${fixed(Math.trunc(value))}${NBSP}j`;
}

export function daysLong(value: number): string {
  const whole = Math.trunc(value);
  return `${fixed(whole)} ${whole > 1 ? "jours" : "jour"}`;
}

export function holdingTime(ms: number, withSeconds = false): string {
  const hour = 3_600_000;
  if (ms >= 2 * 24 * hour) return `${fixed(ms / (24 * hour), 1)} jours`;
  if (ms >= hour) {
    let hours = Math.floor(ms / hour);
    let minutes = Math.round((ms - hours * hour) / 60_000);
    if (minutes === 60) {
      hours += 1;
      minutes = 0;
    }
    return minutes === 0
      ? `${hours}${NBSP}h`
      : `${hours}${NBSP}h${NBSP}${String(minutes).padStart(2, "0")}${NBSP}min`;
  }
  if (withSeconds && ms < 60_000) return `${Math.max(1, Math.round(ms / 1000))}${NBSP}s`;
  return `${Math.max(1, Math.round(ms / 60_000))}${NBSP}min`;
}

/** "d'" before a vowel or h, else "de ". */
export function elided(word: string): string {
  return /^[aeiouyhâéèêîôû]/i.test(word) ? `d'${word}` : `de ${word}`;
}

export function modelName(id: string): string {
  const m = /^claude-([a-z]+)-(\d+)-(\d+)$/.exec(id);
  if (!m) return id;
  const family = m[1] ?? "";
  return `Claude ${family.charAt(0).toUpperCase()}${family.slice(1)} ${m[2]}.${m[3]}`;
}

export function cost(usd: number): string {
  if (usd >= 1) return `${fixed(usd, 2)}${NBSP}$`;
  if (usd === 0) return `0${NBSP}$`;
  const digits = Math.max(0, 1 - Math.floor(Math.log10(usd)));
  return `${new Intl.NumberFormat("fr-FR", { maximumFractionDigits: digits }).format(usd)}${NBSP}$`;
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

export function dateText(ms: number): string {
  const d = new Date(ms);
  return `${twoDigits(d.getDate())}/${twoDigits(d.getMonth() + 1)}/${d.getFullYear()}`;
}

export function dateTimeText(ms: number): string {
  const d = new Date(ms);
  return `${dateText(ms)} à ${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}`;
}

export function dayShown(day: string, now = new Date()): string {
  const [y, m, d] = day.split("-");
  return Number(y) === now.getFullYear() ? `${d}/${m}` : `${d}/${m}/${y}`;
}

/** Remaining time of a job: an instant when above 10^12, else a duration; none at 0 or less. */
export function remainingMs(etaMs: number | null, now: number): number | null {
  if (etaMs === null || etaMs <= 0) return null;
  return etaMs > 1_000_000_000_000 ? Math.max(0, etaMs - now) : etaMs;
}

/** Title and second line of a trader, by the private-name rule. */
export function traderTitle(
  address: string,
  displayName: string | null,
  privateName: string | null,
): { title: string; second: string | null } {
  const publicTitle = abbreviatedAddress(address);
  if (privateName) {
    return {
      title: privateName,
      second: displayName ? `${publicTitle} · ${displayName}` : publicTitle,
    };
  }
  return { title: publicTitle, second: displayName };
}
