import { ApiError } from "./apiError";

/** The failure of every reader: the whole answer is rejected for one bad value. */
export function unexpected(reason: string): ApiError {
  return new ApiError(`Réponse inattendue du moteur : ${reason}.`, null);
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function field(value: unknown, name: string): unknown {
  if (!isPlainObject(value) || !Object.hasOwn(value, name)) {
    throw unexpected(`champ « ${name} » manquant`);
  }
  return value[name];
}

export function array(value: unknown): unknown[] {
  if (!Array.isArray(value)) throw unexpected("tableau attendu");
  return value;
}

export function text(value: unknown): string {
  if (typeof value !== "string") throw unexpected("texte attendu");
  return value;
}

export function number(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) throw unexpected("nombre attendu");
  return value;
}

export function flag(value: unknown): boolean {
  if (typeof value !== "boolean") throw unexpected("booléen attendu");
  return value;
}

const DECIMAL_TEXT = /^\d+(\.\d+)?$/;

export function decimalText(value: unknown): string {
  if (typeof value !== "string" || !DECIMAL_TEXT.test(value)) {
    const shown = typeof value === "string" ? value : JSON.stringify(value);
    throw unexpected(`nombre décimal attendu : ${shown}`);
  }
  return value;
}

export type Network = "mainnet" | "testnet";

export function network(value: unknown): Network {
  return oneOf(value, ["mainnet", "testnet"], "réseau inconnu");
}

/** An enumeration value: one of the listed texts, else the answer is rejected with the reason. */
export function oneOf<const T extends string>(
  value: unknown,
  allowed: readonly T[],
  reason: string,
): T {
  if (typeof value !== "string" || !(allowed as readonly string[]).includes(value)) {
    throw unexpected(reason);
  }
  return value as T;
}

const SIGNED_DECIMAL_TEXT = /^-?\d+(\.\d+)?$/;

/** A decimal text that may be negative ("-12.50"): a loss, a short size, a gap. */
export function signedDecimalText(value: unknown): string {
  if (typeof value !== "string" || !SIGNED_DECIMAL_TEXT.test(value)) {
    const shown = typeof value === "string" ? value : JSON.stringify(value);
    throw unexpected(`nombre décimal attendu : ${shown}`);
  }
  return value;
}
