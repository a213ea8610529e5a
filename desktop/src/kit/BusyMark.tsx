import { SunMark } from "./SunMark";

/** The moving sun alone, for inside buttons while their action runs. */
export function BusyMark({ size = "1em" }: { size?: number | string }) {
  return <SunMark state="moving" size={size} className="kit-busy" />;
}
