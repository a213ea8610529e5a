/** The only kinds of bytes given a local address: never HTML, SVG or anything that could run. */
export const SHOWN_MEDIA_TYPES = [
  "application/pdf",
  "image/png",
  "image/jpeg",
  "image/gif",
  "image/webp",
  "text/plain",
] as const;
export type ShownMediaType = (typeof SHOWN_MEDIA_TYPES)[number];

/** The allow-listed type of a media type (parameters dropped), or null. */
export function shownMediaType(mediaType: string): ShownMediaType | null {
  const base = mediaType.split(";")[0]?.trim().toLowerCase() ?? "";
  return (SHOWN_MEDIA_TYPES as readonly string[]).includes(base) ? (base as ShownMediaType) : null;
}

export class UnshownFileType extends Error {
  override readonly name = "UnshownFileType";
}
