import { WINDOW_LABELS } from "./routineFormats";
import type {
  BlockId,
  ChannelId,
  LevelId,
  RoutineSettings,
  RoutineTrigger,
  SessionId,
  TemplateId,
  TriggerKind,
} from "./routineRecords";
import { BLOCKS, CHANNELS } from "./routineRecords";

/** The editor's fields, as typed. */
export interface RoutineForm {
  readonly name: string;
  readonly template: TemplateId;
  readonly kind: TriggerKind;
  readonly time: string;
  readonly days: readonly number[];
  readonly session: SessionId;
  readonly minutesBefore: string;
  readonly moveThreshold: string;
  readonly windowMinutes: number;
  readonly cooldown: string;
  readonly level: LevelId;
  readonly levelPrice: string;
  readonly fundingThreshold: string;
  readonly timeZone: string;
  readonly assets: readonly string[];
  readonly blocks: readonly BlockId[];
  readonly channels: readonly ChannelId[];
  readonly notify: boolean;
  readonly length: "short" | "detailed";
}

export interface FormIssue {
  readonly path: string;
  readonly message: string;
}

const WEEKDAYS = [0, 1, 2, 3, 4];
const commaNumber = (n: number) => String(n).replace(".", ",");

export function deviceZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

/** The form of a routine or of a template's settings (whose zone becomes the device's). */
export function formOf(settings: RoutineSettings, zone?: string): RoutineForm {
  const t = settings.trigger;
  return {
    name: settings.name,
    template: settings.template,
    kind: t.kind,
    time: t.kind === "schedule" ? t.time : "08:00",
    days: t.kind === "schedule" || t.kind === "session" ? t.days : WEEKDAYS,
    session: t.kind === "session" ? t.session : "new_york",
    minutesBefore: t.kind === "session" ? String(t.minutesBefore) : "15",
    moveThreshold: t.kind === "move" ? commaNumber(t.thresholdPct) : "5",
    windowMinutes: t.kind === "move" ? t.windowMinutes : 60,
    cooldown:
      t.kind === "move" || t.kind === "level" || t.kind === "funding"
        ? String(t.cooldownMinutes)
        : "60",
    level: t.kind === "level" ? t.level : "day",
    levelPrice: t.kind === "level" && t.price !== null ? t.price.replace(".", ",") : "",
    fundingThreshold: t.kind === "funding" ? commaNumber(t.thresholdPct) : "0,01",
    timeZone: zone ?? t.timeZone,
    assets: settings.assets,
    blocks: settings.blocks,
    channels: settings.channels.includes("app") ? settings.channels : ["app", ...settings.channels],
    notify: settings.notify,
    length: settings.length,
  };
}

/** A typed number: spaces ignored, a comma read as a point. */
export function readNumber(text: string): number | null {
  const cleaned = text.replace(/[\s\u00a0\u202f]/g, "").replace(",", ".");
  if (!/^-?\d+(\.\d+)?$/.test(cleaned)) return null;
  return Number(cleaned);
}

function wholeNumber(text: string): number | null {
  const n = readNumber(text);
  return n !== null && Number.isInteger(n) ? n : null;
}

const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;
export const isAlertKind = (k: TriggerKind) => k === "move" || k === "level" || k === "funding";

/** Every problem of the trigger's fields. */
export function triggerIssues(f: RoutineForm): FormIssue[] {
  const issues: FormIssue[] = [];
  const noDay = { path: "trigger.days", message: "Choisis au moins un jour." };
  if (f.kind === "schedule") {
    if (!TIME.test(f.time))
      issues.push({ path: "trigger.time", message: "Choisis une heure, au format HH:MM." });
    if (f.days.length === 0) issues.push(noDay);
  } else if (f.kind === "session") {
    const m = wholeNumber(f.minutesBefore);
    if (m === null || m < 0 || m > 180)
      issues.push({
        path: "trigger.minutesBefore",
        message: "Un nombre entier de minutes, de 0 à 180.",
      });
    if (f.days.length === 0) issues.push(noDay);
  } else if (f.kind === "move") {
    const t = readNumber(f.moveThreshold);
    if (t === null || t < 0.5 || t > 50)
      issues.push({ path: "trigger.thresholdPct", message: "Un seuil de 0,5 % à 50 %." });
  } else if (f.kind === "level") {
    const p = readNumber(f.levelPrice);
    if (f.level === "price" && (p === null || p <= 0))
      issues.push({
        path: "trigger.price",
        message: "Écris le prix à surveiller, par exemple 81 840 ou 0,5.",
      });
  } else {
    const t = readNumber(f.fundingThreshold);
    if (t === null || t < 0.0005 || t > 1)
      issues.push({
        path: "trigger.thresholdPct",
        message: "Un seuil par heure de 0,0005 % à 1 %.",
      });
  }
  if (isAlertKind(f.kind)) {
    const c = wholeNumber(f.cooldown);
    if (c === null || c < 15 || c > 10080)
      issues.push({
        path: "trigger.cooldownMinutes",
        message: "Un nombre entier de minutes, de 15 à 10 080 (une semaine).",
      });
  }
  return issues;
}

/** Every problem of the form, on save and trial. */
export function formIssues(f: RoutineForm): FormIssue[] {
  const issues: FormIssue[] = [];
  if (f.name.trim() === "") issues.push({ path: "name", message: "Donne un nom à la routine." });
  issues.push(...triggerIssues(f));
  if (f.assets.length === 0)
    issues.push({ path: "assets", message: "Choisis au moins un marché." });
  else if (f.kind === "level" && f.level === "price" && f.assets.length > 1)
    issues.push({
      path: "assets",
      message: "Un prix choisi vaut pour un seul marché : garde-n'en qu'un.",
    });
  if (f.blocks.length === 0) issues.push({ path: "blocks", message: "Coche au moins un bloc." });
  return issues;
}

/** The trigger as sent, or null while a trigger field has a problem. */
export function triggerOf(f: RoutineForm): RoutineTrigger | null {
  if (triggerIssues(f).length > 0) return null;
  const timeZone = f.timeZone;
  const days = [...new Set(f.days)].sort((a, b) => a - b);
  switch (f.kind) {
    case "schedule":
      return { kind: "schedule", time: f.time, days, timeZone };
    case "session":
      return {
        kind: "session",
        session: f.session,
        minutesBefore: Number(wholeNumber(f.minutesBefore)),
        days,
        timeZone,
      };
    case "move":
      return {
        kind: "move",
        thresholdPct: Number(readNumber(f.moveThreshold)),
        windowMinutes: f.windowMinutes,
        cooldownMinutes: Number(wholeNumber(f.cooldown)),
        timeZone,
      };
    case "level":
      return {
        kind: "level",
        level: f.level,
        price: f.level === "price" ? String(readNumber(f.levelPrice)) : null,
        cooldownMinutes: Number(wholeNumber(f.cooldown)),
        timeZone,
      };
    case "funding":
      return {
        kind: "funding",
        thresholdPct: Number(readNumber(f.fundingThreshold)),
        cooldownMinutes: Number(wholeNumber(f.cooldown)),
        timeZone,
      };
  }
}

/** The settings sent, or the problems that keep them back. */
export function settingsOf(
  f: RoutineForm,
): { settings: RoutineSettings } | { issues: FormIssue[] } {
  const issues = formIssues(f);
  const trigger = triggerOf(f);
  if (issues.length > 0 || trigger === null) return { issues };
  return {
    settings: {
      name: f.name.trim(),
      template: f.template,
      trigger,
      assets: [...f.assets],
      blocks: BLOCKS.filter((b) => f.blocks.includes(b)),
      channels: CHANNELS.filter((c) => f.channels.includes(c)),
      notify: f.notify,
      length: f.length,
    },
  };
}

/** A service issue's path as the form's field: `trigger.{kind}.{field}` is `trigger.{field}`, items keep their index. */
export function issueField(path: string, f: RoutineForm): string {
  const parts = path.split(".");
  if (parts[0] === "trigger" && parts.length === 3 && parts[1] === f.kind)
    return `trigger.${parts[2]}`;
  if (
    (parts[0] === "assets" || parts[0] === "blocks" || parts[0] === "channels") &&
    parts.length === 2
  ) {
    const list = parts[0] === "assets" ? f.assets : parts[0] === "blocks" ? f.blocks : f.channels;
    const item = list[Number(parts[1])];
    return item === undefined ? parts[0] : `${parts[0]}:${item}`;
  }
  return path;
}

const DAY_NAMES = ["lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"];
const DAY_SHORT = ["lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."];

export function daysPhrase(days: readonly number[]): string {
  const d = [...new Set(days)].sort((a, b) => a - b);
  if (d.length === 7) return "tous les jours";
  if (d.join() === "0,1,2,3,4") return "jours ouvrés";
  if (d.join() === "5,6") return "le week-end";
  if (d.length === 1) return `le ${DAY_NAMES[d[0] ?? 0]}`;
  return d.map((x) => DAY_SHORT[x]).join(", ");
}

export function zoneCity(zone: string): string {
  if (zone === "UTC" || zone === "Etc/UTC") return "heure UTC";
  return `heure de ${(zone.split("/").pop() ?? zone).replace(/_/g, " ")}`;
}

const SESSION_LABELS: Record<SessionId, string> = {
  asia: "Asie",
  london: "Londres",
  new_york: "New York",
};
const LEVEL_PHRASES: Record<LevelId, string> = {
  day: "le plus haut ou le plus bas de la veille",
  week: "le plus haut ou le plus bas de la semaine précédente",
  week_open: "l'ouverture de la semaine",
  price: "le prix choisi",
};

/** The form's sentence, also the header line. */
export function previewSentence(f: RoutineForm): string {
  const or = (v: string) => (v.trim() === "" ? "?" : v.trim());
  switch (f.kind) {
    case "schedule": {
      const s = `${daysPhrase(f.days)} à ${f.time.trim() === "" ? "--:--" : f.time}, ${zoneCity(f.timeZone)}.`;
      return s.charAt(0).toUpperCase() + s.slice(1);
    }
    case "session":
      return `${or(f.minutesBefore)} min avant l'ouverture de ${SESSION_LABELS[f.session]}, ${daysPhrase(f.days)}.`;
    case "move":
      return `Dès qu'un marché varie de ±${or(f.moveThreshold)} % en ${WINDOW_LABELS[f.windowMinutes]}, puis ${or(f.cooldown)} min de pause.`;
    case "level":
      return `Quand le prix franchit ${LEVEL_PHRASES[f.level]}, puis ${or(f.cooldown)} min de pause.`;
    case "funding":
      return `Quand le funding dépasse ±${or(f.fundingThreshold)} % par heure, puis ${or(f.cooldown)} min de pause.`;
  }
}

/** "{name} (copie)" within 80 characters: the base is cut, never the suffix. */
export function copyName(name: string): string {
  const suffix = " (copie)";
  const base = Array.from(name);
  return base.slice(0, 80 - suffix.length).join("") + suffix;
}
