export type Detent = "medium" | "large";

/** A drag that moves the sheet must first go past this many pixels. */
export const DRAG_SLOP_PX = 6;
const FLING_SPEED = 0.5;

type Release = {
  detent: Detent;
  /** Heights of both detents, in pixels. */
  heights: Record<Detent, number>;
  /** Downward drag distance in pixels (negative when dragged up). */
  distance: number;
  /** Downward speed in pixels per millisecond at release. */
  speed: number;
};

/** Where a released sheet goes: closed, or the detent it settles on. */
export function sheetRelease({ detent, heights, distance, speed }: Release): Detent | "close" {
  const height = heights[detent];
  const remaining = height - distance;
  if (remaining < height * 0.75) return "close";
  if (speed >= FLING_SPEED) return detent === "large" ? "medium" : "close";
  if (speed <= -FLING_SPEED) return "large";
  return Math.abs(remaining - heights.medium) < Math.abs(remaining - heights.large)
    ? "medium"
    : "large";
}
