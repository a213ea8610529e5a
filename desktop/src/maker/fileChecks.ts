import { byteSize } from "../kit/formats/byteSize";
import type { AgentState } from "./agentRecords";

export type FileLimits = AgentState["limits"];

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot).toLowerCase() : "";
}

/**
 * The local check before an upload, against the strategy's limits; the engine checks type and
 * size again whatever we found, the name being only a label.
 */
export function fileProblem(
  file: { readonly name: string; readonly size: number },
  limits: FileLimits,
  totalBefore: number,
): string | null {
  if (!limits.accept.includes(extensionOf(file.name))) {
    return `${file.name} : type non pris en charge. Types acceptés : ${limits.accept.join(", ")}.`;
  }
  if (file.size > limits.maxFileBytes) {
    return `${file.name} : ${byteSize(file.size)}, au-delà de ${byteSize(limits.maxFileBytes)} par fichier.`;
  }
  if (totalBefore + file.size > limits.maxTotalBytes) {
    return `${file.name} : les fichiers de cette stratégie dépasseraient ${byteSize(limits.maxTotalBytes)} au total.`;
  }
  return null;
}

export function dropHint(limits: FileLimits): string {
  return `${limits.accept.join(" · ")} · ${byteSize(limits.maxFileBytes)} au plus par fichier`;
}
