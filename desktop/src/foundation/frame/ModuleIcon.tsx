import { Icon, type IconName } from "../../kit/icons";
import type { ModuleId } from "../moduleIds";

const kitIcons: Partial<Record<ModuleId, IconName>> = {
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

/** A module's icon: the kit's drawing, or its own for `today` (a sun on the horizon) and `connectors` (a plug). */
export function ModuleIcon({ id, size = 16 }: { id: ModuleId; size?: number }) {
  const name = kitIcons[id];
  if (name) return <Icon name={name} size={size} />;
  return (
    <svg
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {id === "today" ? (
        <>
          <path d="M3 17h18M6.5 17a5.5 5.5 0 0 1 11 0" />
          <path d="M12 6.5V4M5.6 9.6 3.9 7.9M18.4 9.6l1.7-1.7M7 20.5h10" />
        </>
      ) : (
        <>
          <path d="M9 3v4M15 3v4M7 7h10v4a5 5 0 0 1-10 0V7z" />
          <path d="M12 16v5" />
        </>
      )}
    </svg>
  );
}
