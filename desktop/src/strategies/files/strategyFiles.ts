import type { ApiClient } from "../../foundation/apiClient";
import { apiClient } from "../../foundation/service";
import { ServiceFiles } from "../../kit/fileLoader";
import { shownMediaType, UnshownFileType } from "./shownMediaType";

/**
 * Reads a file's bytes for a local address: only allow-listed types pass, and always re-typed as
 * the allow-listed type itself, so the bytes can never be taken for a page.
 */
export function allowListedFiles(client: Pick<ApiClient, "readBlob">): Pick<ApiClient, "readBlob"> {
  return {
    readBlob: async (path, signal) => {
      const blob = await client.readBlob(path, signal);
      const type = shownMediaType(blob.type);
      if (type === null) throw new UnshownFileType();
      return new Blob([blob], { type });
    },
  };
}

export const strategyFiles = new ServiceFiles(allowListedFiles(apiClient));

/** The Linux window's web view shows no PDF from an object address (its viewer finds no page); elsewhere frames show. */
export function framesShowObjectAddresses(): boolean {
  return globalThis.location?.protocol !== "tavro:";
}

/** Saves bytes through a temporary link, the one way a file leaves the shell's window. */
export function downloadFrom(url: string, name: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.append(link);
  link.click();
  link.remove();
}
