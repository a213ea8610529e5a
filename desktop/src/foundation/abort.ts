/** A cancelled request travels as an abort, which views ignore rather than report. */
export function isAbortError(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}

export function abortError(): DOMException {
  return new DOMException("La demande a été annulée.", "AbortError");
}

/** Throws an AbortError when the signal has fired, whatever reason it was given. */
export function throwIfAborted(signal: AbortSignal | null | undefined): void {
  if (signal?.aborted) throw abortError();
}
