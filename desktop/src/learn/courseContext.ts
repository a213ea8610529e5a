import { errorText } from "../foundation/errorText";
import { isLoopbackOrigin } from "../foundation/loopbackOrigin";
import { platform, wording } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { CourseRateLimited, CourseUnreachable } from "./courseCalls";

export { apiClient as courseClient };

/** The course service runs on this computer: the preview's own, or an engine on loopback. */
export const serviceIsLocal = !platform.remote || isLoopbackOrigin(platform.routing.apiOrigin);

export const serviceStart = wording.serviceStart;

export interface ShownError {
  readonly message: string;
  readonly down: boolean;
  /** When a rate limit ends (ms since the epoch), or null. */
  readonly retryAt: number | null;
}

export function shownError(error: unknown): ShownError {
  return {
    message: errorText(error),
    down: error instanceof CourseUnreachable,
    retryAt: error instanceof CourseRateLimited ? Date.now() + error.retryAfter * 1000 : null,
  };
}
