import { useEffect, useRef } from "react";
import { holdAmbientDrift } from "./ambientDrift";
import { useReducedMotion } from "./reducedMotion";
import { paintSky, type SkyPosition } from "./skyPainter";
import "./ambientSky.css";

type Props = {
  position?: SkyPosition;
  horizon?: number;
  sunset?: number;
  /** Canvas pixels per CSS pixel (a quarter is plenty behind content). */
  resolution?: number;
  paused?: boolean;
  /** Pixels the sky reaches beyond its box on every side. */
  bleed?: number;
  className?: string;
};

const FRAME_MS = 1000 / 30;
const ORBIT_PERIOD_MS = 90_000;

/** An animated sky with the sun on its orbit; still off screen, when paused, under reduced motion. */
export function AmbientSky({
  position = "center",
  horizon = 0.72,
  sunset = 0.4,
  resolution = 0.5,
  paused = false,
  bleed = 0,
  className,
}: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const reduced = useReducedMotion();

  useEffect(() => {
    const element = canvas.current;
    if (!element) return;
    // The drawing context is taken on the first paint with a size, never for an unlaid canvas.
    let context: CanvasRenderingContext2D | null = null;
    const scene = { position, horizon, sunset };
    let phase = 0;
    let frame = 0;
    let last = 0;
    let onScreen = false;
    let release: (() => void) | null = null;

    let laidOut = false;
    const size = () => {
      const box = element.getBoundingClientRect();
      laidOut = box.width > 0 && box.height > 0;
      const width = Math.max(1, Math.round(box.width * resolution));
      const height = Math.max(1, Math.round(box.height * resolution));
      if (element.width !== width || element.height !== height) {
        element.width = width;
        element.height = height;
      }
    };
    const draw = () => {
      if (!laidOut) return;
      context ??= element.getContext("2d");
      if (context) paintSky(context, element.width, element.height, scene, phase);
    };
    const tick = (now: number) => {
      frame = requestAnimationFrame(tick);
      if (now - last < FRAME_MS) return;
      phase += ((now - (last || now)) / ORBIT_PERIOD_MS) * Math.PI * 2;
      last = now;
      draw();
    };
    const moving = () => onScreen && !paused && !reduced && document.visibilityState !== "hidden";
    const update = () => {
      if (moving()) {
        if (!frame) {
          last = 0;
          frame = requestAnimationFrame(tick);
        }
        release ??= holdAmbientDrift();
      } else {
        if (frame) cancelAnimationFrame(frame);
        frame = 0;
        release?.();
        release = null;
      }
    };

    size();
    draw();
    // Hosts without the observers (test documents) get a still sky drawn once.
    const resize =
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver(() => {
            size();
            draw();
          });
    resize?.observe(element);
    const visibility =
      typeof IntersectionObserver === "undefined"
        ? null
        : new IntersectionObserver((entries) => {
            onScreen = entries.some((entry) => entry.isIntersecting);
            update();
          });
    visibility?.observe(element);
    document.addEventListener("visibilitychange", update);
    return () => {
      resize?.disconnect();
      visibility?.disconnect();
      document.removeEventListener("visibilitychange", update);
      if (frame) cancelAnimationFrame(frame);
      release?.();
    };
  }, [position, horizon, sunset, resolution, paused, reduced]);

  return (
    // biome-ignore lint/a11y/noAriaHiddenOnFocusable: a canvas without content never takes the focus
    <canvas
      ref={canvas}
      className={`kit-sky${className ? ` ${className}` : ""}`}
      style={
        bleed
          ? {
              top: -bleed,
              left: -bleed,
              width: `calc(100% + ${2 * bleed}px)`,
              height: `calc(100% + ${2 * bleed}px)`,
            }
          : undefined
      }
      aria-hidden="true"
    />
  );
}
