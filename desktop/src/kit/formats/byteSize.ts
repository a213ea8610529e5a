import { NBSP } from "./frenchText";
import { fixed } from "./numberFormats";

export function byteSize(bytes: number): string {
  if (bytes < 1024) return `${fixed(bytes)}${NBSP}o`;
  if (bytes < 1_048_576) return `${fixed(Math.round(bytes / 1024))}${NBSP}Ko`;
  const megabytes = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 1 }).format(
    bytes / 1_048_576,
  );
  return `${megabytes}${NBSP}Mo`;
}
