import { type RefObject, useEffect, useRef } from "react";
import { AmbientSky } from "./AmbientSky";
import "./backdrop.css";

const FLOOR_MAX_PX = 26;
const REDRAW_MS = 32;
/** How close to its end the content must come before the floor starts deepening. */
const NEAR_END_PX = 400;

type Props = {
  /** The scrolling content the floor follows. */
  scroller: RefObject<HTMLElement | null>;
  /** Fill modules keep the floor still. */
  still?: boolean;
};

/** The frame's backdrop: the sky at the right, and a floor that reflects the sun under the content. */
export function Backdrop({ scroller, still = false }: Props) {
  const floor = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const content = scroller.current;
    const element = floor.current;
    if (!content || !element) return;
    if (still) {
      element.style.setProperty("--floor-depth", "0px");
      return;
    }
    let last = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const draw = () => {
      timer = null;
      last = performance.now();
      const left = content.scrollHeight - content.clientHeight - content.scrollTop;
      const nearness = 1 - Math.min(1, Math.max(0, left) / NEAR_END_PX);
      element.style.setProperty("--floor-depth", `${(nearness * FLOOR_MAX_PX).toFixed(1)}px`);
    };
    const schedule = () => {
      if (timer) return;
      timer = setTimeout(draw, Math.max(0, REDRAW_MS - (performance.now() - last)));
    };
    draw();
    content.addEventListener("scroll", schedule, { passive: true });
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    resize?.observe(content);
    return () => {
      content.removeEventListener("scroll", schedule);
      resize?.disconnect();
      if (timer) clearTimeout(timer);
    };
  }, [scroller, still]);

  return (
    <div className="kit-backdrop" aria-hidden="true">
      <div className="kit-backdrop__sky">
        <AmbientSky position="right" horizon={0.98} sunset={0.32} bleed={48} resolution={0.25} />
      </div>
      <div ref={floor} className="kit-backdrop__floor" />
    </div>
  );
}
