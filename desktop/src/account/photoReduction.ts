/** The side of the stored photo, in pixels. */
export const PHOTO_SIDE = 256;
const QUALITY = 0.85;

export const undecodableText =
  "Cette image ne s'ouvre pas ici : choisis une photo JPEG, PNG ou WebP.";

/** The centred square of a picture: side the smaller dimension, everything rounded down. */
export function centredSquare(width: number, height: number) {
  const side = Math.floor(Math.min(width, height));
  return {
    x: Math.floor((width - side) / 2),
    y: Math.floor((height - side) / 2),
    side,
  };
}

interface Picture {
  readonly width: number;
  readonly height: number;
}

export interface ReductionDeps<P extends Picture> {
  readonly decode: (file: Blob) => Promise<P>;
  readonly canvas: (side: number) => {
    context: Pick<CanvasRenderingContext2D, "fillRect" | "drawImage"> & { fillStyle: unknown };
    toBlob: (type: string, quality: number) => Promise<Blob | null>;
  };
  readonly ink: () => string;
}

function browserDeps(): ReductionDeps<ImageBitmap> {
  return {
    decode: (file) => createImageBitmap(file),
    canvas: (side) => {
      const canvas = document.createElement("canvas");
      canvas.width = side;
      canvas.height = side;
      const context = canvas.getContext("2d");
      if (!context) throw new Error("no 2d context");
      return {
        context,
        toBlob: (type, quality) => new Promise((resolve) => canvas.toBlob(resolve, type, quality)),
      };
    },
    ink: () =>
      getComputedStyle(document.documentElement).getPropertyValue("--ink").trim() || "#15110e",
  };
}

export class PhotoError extends Error {}

/** Crops a picked picture to its centred square and re-encodes it as a 256-pixel JPEG. */
export async function reducePhoto<P extends Picture>(
  file: Blob,
  deps: ReductionDeps<P> = browserDeps() as unknown as ReductionDeps<P>,
): Promise<Blob> {
  let picture: P;
  try {
    picture = await deps.decode(file);
  } catch {
    throw new PhotoError(undecodableText);
  }
  if (picture.width < 1 || picture.height < 1) throw new PhotoError(undecodableText);
  const { x, y, side } = centredSquare(picture.width, picture.height);
  const { context, toBlob } = deps.canvas(PHOTO_SIDE);
  // A picture with transparent parts sits on the page's ink rather than on black.
  context.fillStyle = deps.ink();
  context.fillRect(0, 0, PHOTO_SIDE, PHOTO_SIDE);
  context.drawImage(
    picture as unknown as CanvasImageSource,
    x,
    y,
    side,
    side,
    0,
    0,
    PHOTO_SIDE,
    PHOTO_SIDE,
  );
  const blob = await toBlob("image/jpeg", QUALITY);
  if (!blob) throw new PhotoError(undecodableText);
  return blob;
}
