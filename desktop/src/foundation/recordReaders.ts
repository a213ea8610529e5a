import { field, isPlainObject, number, unexpected } from "./readers";

/** An optional key: missing gives the default; present, it is read like a required one. */
export function optionalField<T>(
  record: unknown,
  name: string,
  read: (value: unknown) => T,
  fallback: T,
): T {
  if (!isPlainObject(record)) return read(field(record, name));
  return Object.hasOwn(record, name) ? read(record[name]) : fallback;
}

/** A value that may be null; anything else is read by `read`. */
export function orNull<T>(read: (value: unknown) => T): (value: unknown) => T | null {
  return (value) => (value === null ? null : read(value));
}

export function object(value: unknown): Record<string, unknown> {
  if (!isPlainObject(value)) throw unexpected("objet attendu");
  return value;
}

export function integer(value: unknown): number {
  const read = number(value);
  if (!Number.isInteger(read)) throw unexpected("entier attendu");
  return read;
}

/** Each element of an array, through its reader. */
export function listOf<T>(read: (value: unknown) => T): (value: unknown) => T[] {
  return (value) => {
    if (!Array.isArray(value)) throw unexpected("tableau attendu");
    return value.map(read);
  };
}
