import { apiClient } from "../foundation/service";
import { ServiceFiles } from "../kit/fileLoader";
import { shownMediaType, UnshownFileType } from "./shownMediaType";

/**
 * Strategy files as local addresses, made only for the allow-listed types, and always with the
 * allow-listed type itself, so the bytes can never be taken for a page.
 */
export const strategyFiles = new ServiceFiles({
  readBlob: async (path, signal) => {
    const blob = await apiClient.readBlob(path, signal);
    const type = shownMediaType(blob.type);
    if (type === null) throw new UnshownFileType();
    return new Blob([blob], { type });
  },
});

/** The Linux shell's navigation filter refuses object-address frames; elsewhere they show. */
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
