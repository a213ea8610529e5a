import type { FieldValue, StrategyLink, TemplateVersion } from "../journalRecords";

// The entry form's state and its small rules, apart from the view.

export interface EntryFormState {
  readonly eventMs: number | null;
  readonly values: Record<string, FieldValue>;
  readonly tags: string[];
  readonly attachments: string[];
  readonly strategy: StrategyLink | null;
}

export interface Prefill {
  readonly values: Record<string, FieldValue>;
  readonly toConfirm: string[];
  readonly missing: string[];
  readonly proposalId: string;
  readonly tags: string[];
  readonly attachments: string[];
}

/** The present minute, seconds and milliseconds cleared. */
export function presentMinute(now: number): number {
  return Math.floor(now / 60000) * 60000;
}

export function newEntryState(
  version: TemplateVersion,
  eventMs: number | null,
  prefill: Prefill | null,
  now: number,
): EntryFormState {
  const values: Record<string, FieldValue> = {};
  if (prefill)
    for (const f of version.fields)
      if (!f.archived && f.type !== "computed" && prefill.values[f.id] !== undefined)
        values[f.id] = prefill.values[f.id] as FieldValue;
  return {
    eventMs: eventMs ?? presentMinute(now),
    values,
    tags: prefill?.tags ?? [],
    attachments: prefill?.attachments ?? [],
    strategy: null,
  };
}

export const sameState = (a: EntryFormState, b: EntryFormState) =>
  JSON.stringify(a) === JSON.stringify(b);

/** Sets or clears one value; an empty text or list removes it. */
export function withValue(
  values: Record<string, FieldValue>,
  fieldId: string,
  value: FieldValue | null,
): Record<string, FieldValue> {
  const next = { ...values };
  if (value === null || value === "" || (Array.isArray(value) && value.length === 0))
    delete next[fieldId];
  else next[fieldId] = value;
  return next;
}

/**
 * Adds the tags typed: split at commas, a leading "#" removed, inner blanks collapsed, trimmed,
 * cut to `maxChars`; empty and already present ones (without case) skipped; stops at `max`,
 * giving back what was not added.
 */
export function addTags(
  tags: string[],
  typed: string,
  max: number,
  maxChars: number,
): { tags: string[]; rest: string } {
  const out = [...tags];
  const pieces = typed.split(",");
  for (let i = 0; i < pieces.length; i++) {
    if (out.length >= max) return { tags: out, rest: pieces.slice(i).join(",").trim() };
    const tag = (pieces[i] ?? "")
      .replace(/^\s*#/, "")
      .replace(/\s+/g, " ")
      .trim()
      .slice(0, maxChars);
    if (tag && !out.some((t) => t.toLowerCase() === tag.toLowerCase())) out.push(tag);
  }
  return { tags: out, rest: "" };
}

const two = (n: number) => String(n).padStart(2, "0");

/** A local date-and-time input's text ("2026-12-21T09:05"). */
export function localInput(ms: number): string {
  const d = new Date(ms);
  const base = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
  return d.getSeconds() ? `${base}:${two(d.getSeconds())}` : base;
}

export function readLocalInput(text: string): number | null {
  if (!text) return null;
  const ms = new Date(text).getTime();
  return Number.isFinite(ms) ? ms : null;
}

/** A number as its field shows it: up to 8 decimals, French comma. */
export function numberText(v: number): string {
  return new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 8, useGrouping: false }).format(v);
}
