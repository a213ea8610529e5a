import { isAbortError } from "../foundation/abort";
import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { errorText } from "../foundation/errorText";
import { isPlainObject, unexpected } from "../foundation/readers";

export type SideServiceState =
  | { readonly kind: "checking" }
  | { readonly kind: "up" }
  | { readonly kind: "down" }
  | { readonly kind: "wrong"; readonly text: string };

/** The course service's health: up on `status` "ok", down when unreachable or overloaded. */
export async function readCourseHealth(
  client: ApiClient,
  signal?: AbortSignal,
): Promise<SideServiceState | null> {
  let answer: unknown;
  try {
    answer = await client.getJson("/api/course/health", signal);
  } catch (error) {
    // A cancelled read says nothing about the service.
    if (isAbortError(error)) return null;
    if (
      error instanceof ApiError &&
      (error.status === null ||
        error.status === 502 ||
        error.status === 503 ||
        error.status === 504)
    )
      return { kind: "down" };
    return { kind: "wrong", text: errorText(error) };
  }
  // A malformed answer is a fault of the service, not its absence.
  if (!isPlainObject(answer) || answer.status !== "ok")
    return { kind: "wrong", text: unexpected("état du service inconnu").message };
  return { kind: "up" };
}
