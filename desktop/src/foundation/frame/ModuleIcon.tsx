import { Icon, IconFrame, type IconName } from "../../kit/icons";
import type { ModuleId } from "../moduleIds";

type OwnDrawn = "today" | "connectors";

const kitIcons: Record<Exclude<ModuleId, OwnDrawn>, IconName> = {
  strategies: "layers",
  copy: "copy",
  trending: "trending",
  routines: "repeat",
  maker: "sparkles",
  learn: "cap",
  journal: "book",
  account: "user",
  settings: "settings",
};

// Only the frame draws these two, so they stay out of the kit's set.
const ownDrawings: Record<OwnDrawn, readonly string[]> = {
  today: [
    "M3 17h18M6.5 17a5.5 5.5 0 0 1 11 0",
    "M12 6.5V4M5.6 9.6 3.9 7.9M18.4 9.6l1.7-1.7M7 20.5h10",
  ],
  connectors: ["M9 3v4M15 3v4M7 7h10v4a5 5 0 0 1-10 0V7z", "M12 16v5"],
};

/** A module's icon: the kit's drawing, or its own for `today` (a sun on the horizon) and `connectors` (a plug). */
export function ModuleIcon({ id, size = 16 }: { id: ModuleId; size?: number }) {
  if (id === "today" || id === "connectors")
    return <IconFrame size={size} paths={ownDrawings[id]} />;
  return <Icon name={kitIcons[id]} size={size} />;
}
