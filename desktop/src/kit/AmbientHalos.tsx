import { useAmbientDrift } from "./ambientDrift";
import "./ambientHalos.css";

/**
 * The warm halos behind account screens. `motion` is the owner's word on motion (inside the phone
 * frame, the `ambientMotion` preference); they drift only while a sky also holds the drift.
 */
export function AmbientHalos({ motion = true }: { motion?: boolean }) {
  const drifting = useAmbientDrift() && motion;
  return (
    <div className={`kit-halos${drifting ? " is-drifting" : ""}`} aria-hidden="true">
      <span className="kit-halos__one" />
      <span className="kit-halos__two" />
    </div>
  );
}
