import { ApiClient } from "./apiClient";
import { platform } from "./platform";

/** The one service client of the interface; the account session gives it its token source. */
export const apiClient = new ApiClient({
  routing: platform.routing,
  silentText: platform.wording.silent,
});
