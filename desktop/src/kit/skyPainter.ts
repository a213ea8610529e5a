export type SkyPosition = "center" | "left" | "right";

export type SkyScene = {
  position: SkyPosition;
  /** Where the horizon sits, as a share of the height from the top. */
  horizon: number;
  /** 0 for a high sun, 1 for a sun sunk to the horizon. */
  sunset: number;
};

const SUN_X: Record<SkyPosition, number> = { left: 0.2, center: 0.5, right: 0.8 };

function mix(from: number[], to: number[], share: number): string {
  const channel = (index: number) =>
    Math.round((from[index] ?? 0) + ((to[index] ?? 0) - (from[index] ?? 0)) * share);
  return `rgb(${channel(0)}, ${channel(1)}, ${channel(2)})`;
}

const INK = [18, 13, 10];
const GROUND = [30, 22, 17];
const DUSK = [74, 33, 18];
const EMBER = [232, 93, 4];
const ORANGE = [255, 159, 28];

/** Paints one frame of the sky; `phase` (radians) moves the sun slowly along its orbit. */
export function paintSky(
  context: CanvasRenderingContext2D,
  width: number,
  height: number,
  scene: SkyScene,
  phase: number,
) {
  const horizon = height * scene.horizon;
  const sunset = Math.min(1, Math.max(0, scene.sunset));
  const sky = context.createLinearGradient(0, 0, 0, horizon);
  sky.addColorStop(0, mix(INK, GROUND, 0.2));
  sky.addColorStop(0.55, mix(GROUND, DUSK, 0.35 + sunset * 0.4));
  sky.addColorStop(1, mix(DUSK, EMBER, 0.35 + sunset * 0.45));
  context.fillStyle = sky;
  context.fillRect(0, 0, width, horizon);

  // The orbit: a wide, shallow arc; the drift sways the sun along it.
  const span = Math.min(width, height);
  const orbit = span * 0.5;
  const angle = Math.PI / 2 + Math.sin(phase) * 0.08;
  const sunX = width * SUN_X[scene.position] + Math.cos(angle) * orbit;
  const lift = (1 - sunset) * horizon * 0.55 + span * 0.03;
  const sunY = horizon - lift * Math.sin(angle);
  const radius = Math.max(4, span * 0.07);

  const halo = context.createRadialGradient(sunX, sunY, radius * 0.5, sunX, sunY, span * 0.9);
  halo.addColorStop(0, "rgba(255, 209, 102, 0.55)");
  halo.addColorStop(0.25, "rgba(255, 159, 28, 0.22)");
  halo.addColorStop(1, "rgba(232, 93, 4, 0)");
  context.fillStyle = halo;
  context.fillRect(0, 0, width, horizon);

  context.save();
  context.beginPath();
  context.rect(0, 0, width, horizon);
  context.clip();
  const disc = context.createRadialGradient(
    sunX,
    sunY - radius * 0.3,
    radius * 0.1,
    sunX,
    sunY,
    radius,
  );
  disc.addColorStop(0, "#ffe3a0");
  disc.addColorStop(0.6, "#ffd166");
  disc.addColorStop(1, mix(ORANGE, EMBER, sunset));
  context.fillStyle = disc;
  context.beginPath();
  context.arc(sunX, sunY, radius, 0, Math.PI * 2);
  context.fill();
  context.restore();

  // Below the horizon: dark ground with the sun's reflection.
  const ground = context.createLinearGradient(0, horizon, 0, height);
  ground.addColorStop(0, mix(DUSK, INK, 0.4));
  ground.addColorStop(1, mix(INK, INK, 0));
  context.fillStyle = ground;
  context.fillRect(0, horizon, width, height - horizon);
  if (height > horizon) {
    // The reflection: a column of short horizontal glints, narrowing and fading with depth.
    const depth = height - horizon;
    const rows = Math.max(4, Math.round(depth / Math.max(2, radius * 0.35)));
    for (let row = 0; row < rows; row += 1) {
      const share = row / rows;
      const sway = Math.sin(phase * 7 + row * 1.7) * radius * 0.25;
      const half = radius * (1.5 - share * 0.9) * (0.75 + 0.25 * Math.sin(row * 2.3 + phase * 5));
      context.fillStyle = `rgba(255, ${Math.round(209 - share * 60)}, ${Math.round(102 - share * 70)}, ${(0.42 * (1 - share)).toFixed(3)})`;
      context.fillRect(
        sunX - half + sway,
        horizon + share * depth,
        half * 2,
        Math.max(1, (depth / rows) * 0.55),
      );
    }
  }
  context.fillStyle = "rgba(255, 209, 102, 0.5)";
  context.fillRect(0, horizon, width, Math.max(1, height * 0.003));
}
