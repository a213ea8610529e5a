import { MAX_MESSAGE_CHARS, MAX_NAME_CHARS } from "./makerLimits";

export interface TemplateSource {
  readonly name: string;
  readonly market: string;
  readonly timeframe: string;
  readonly lines: readonly string[];
}

/** The text a template writes into the composer. */
export function templateText(template: TemplateSource): string {
  const lines = template.lines.map((line) => `- ${line}`).join("\n");
  return `Je pars du modèle « ${template.name} » (${template.market} · ${template.timeframe}) :\n${lines}\n\nCe que je veux changer : `;
}

/** The rules of an existing version, written for the agent that does not know them yet. */
export function versionRulesText(version: number, lines: readonly string[]): string {
  const listed = lines.map((line) => `- ${line}`).join("\n");
  return `Voici ma stratégie actuelle (version ${version}) :\n${listed}\n\nJe veux la modifier : `;
}

/**
 * The composer after a template is chosen: the previous template's text goes, the user's own
 * words stay after the new one, separated by an empty line.
 */
export function injectTemplate(composer: string, previous: string | null, next: string): string {
  const own = (
    previous !== null && composer.startsWith(previous) ? composer.slice(previous.length) : composer
  ).replace(/^\s+/u, "");
  const whole = own === "" ? next : `${next}\n\n${own}`;
  return whole.slice(0, MAX_MESSAGE_CHARS);
}

/** A name free among the user's strategies: " (2)", " (3)"… until free, within 80 characters. */
export function uniqueName(name: string, taken: readonly string[]): string {
  const used = new Set(taken.map((item) => item.trim()));
  const base = name.trim().slice(0, MAX_NAME_CHARS);
  if (!used.has(base)) return base;
  for (let n = 2; ; n += 1) {
    const suffix = ` (${n})`;
    const candidate = `${base.slice(0, MAX_NAME_CHARS - suffix.length).trimEnd()}${suffix}`;
    if (!used.has(candidate)) return candidate;
  }
}
