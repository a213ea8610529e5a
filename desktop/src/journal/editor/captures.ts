import { byteSize } from "../../kit/formats/byteSize";

// Captures before they are sent: which files are taken, their names, and the reduction that
// keeps a capture readable by a model without sending more pixels than it reads.

export const MAX_SIDE = 1568;
const ACCEPTED: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
};
const BY_EXTENSION: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
};

/** The image type of a file: its own type, or its extension's when the type is empty. */
export function captureType(file: { name: string; type: string }): string | null {
  if (file.type) return file.type in ACCEPTED ? file.type : null;
  const ext = file.name.split(".").pop()?.toLowerCase() ?? "";
  return BY_EXTENSION[ext] ?? null;
}

export const extensionOf = (type: string) => ACCEPTED[type] ?? "png";

const two = (n: number) => String(n).padStart(2, "0");

/**
 * The name of a pasted file: kept, unless it has none or is the clipboard's "image.ext", then
 * "capture-" with the local date and time, the position from the second file, and the type's
 * extension.
 */
export function pastedName(
  file: { name: string; type: string },
  at: Date,
  position: number,
): string {
  if (file.name && !/^image\.[a-z0-9]+$/i.test(file.name)) return file.name;
  const stamp = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}-${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
  const type = captureType(file) ?? "image/png";
  return `capture-${stamp}${position >= 2 ? `-${position}` : ""}.${extensionOf(type)}`;
}

/** The file's name with the extension of what is really sent. */
export function uploadName(name: string, type: string): string {
  const base = name.replace(/\.[^.]*$/, "").trim();
  return `${base || "capture"}.${extensionOf(type)}`;
}

/** The size a side-limited reduction gives, or null when the image is small enough. */
export function reducedSize(
  width: number,
  height: number,
): { width: number; height: number } | null {
  const longer = Math.max(width, height);
  if (longer <= MAX_SIDE) return null;
  const scale = MAX_SIDE / longer;
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

export const INK = "#120d0a";

/**
 * Reduces an image whose longer side exceeds 1568 px: a PNG stays PNG, any other type is drawn
 * over the ink colour and re-encoded as JPEG at 0.9. A file that cannot be drawn or encoded
 * goes as it is, under its real type.
 */
export async function reduceCapture(
  file: Blob,
  type: string,
): Promise<{ blob: Blob; type: string }> {
  try {
    const bitmap = await createImageBitmap(file);
    const size = reducedSize(bitmap.width, bitmap.height);
    if (!size) {
      bitmap.close();
      return { blob: file, type };
    }
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) return { blob: file, type };
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "high";
    const png = type === "image/png";
    if (!png) {
      context.fillStyle = INK;
      context.fillRect(0, 0, size.width, size.height);
    }
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    bitmap.close();
    const out = await new Promise<Blob | null>((resolve) =>
      canvas.toBlob(resolve, png ? "image/png" : "image/jpeg", png ? undefined : 0.9),
    );
    return out ? { blob: out, type: png ? "image/png" : "image/jpeg" } : { blob: file, type };
  } catch {
    return { blob: file, type };
  }
}

export const sizeText = byteSize;
