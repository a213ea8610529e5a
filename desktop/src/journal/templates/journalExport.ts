import type { ApiClient } from "../../foundation/apiClient";
import { ApiError } from "../../foundation/apiError";

// The journal's ZIP export: a raw read with the session, saved through a temporary link.

/** The file name of a `Content-Disposition` header, else the journal's default. */
export function exportFileName(disposition: string | null): string {
  const found = /filename="([^"]+)"/.exec(disposition ?? "");
  return found?.[1] ?? "journal-tavro.zip";
}

export async function exportJournal(
  client: Pick<ApiClient, "request">,
  timeZone: string,
  captures: boolean,
): Promise<string> {
  const query = `timeZone=${encodeURIComponent(timeZone)}${captures ? "" : "&captures=false"}`;
  const response = await client.request(`/api/journal/export?${query}`, { method: "GET" });
  if (!response.ok) {
    let text = response.statusText || `Erreur ${response.status}`;
    try {
      const body = (await response.json()) as { error?: unknown };
      if (typeof body.error === "string") text = body.error;
    } catch {
      // The status text stands.
    }
    throw new ApiError(text, response.status);
  }
  const name = exportFileName(response.headers.get("Content-Disposition"));
  const address = URL.createObjectURL(await response.blob());
  const link = document.createElement("a");
  link.href = address;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(address), 1000);
  return name;
}
