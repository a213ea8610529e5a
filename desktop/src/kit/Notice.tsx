import type { ReactNode } from "react";
import { Icon } from "./icons";
import "./notice.css";

type Props = { tone: "error" | "warn" | "info"; children: ReactNode };

const icons = { error: "alert", warn: "alert", info: "info" } as const;

/** A line with an icon and a text; an error is announced at once. */
export function Notice({ tone, children }: Props) {
  return (
    <div className={`kit-notice kit-notice--${tone}`} role={tone === "error" ? "alert" : undefined}>
      <Icon name={icons[tone]} size={16} />
      <div className="kit-notice__text">{children}</div>
    </div>
  );
}
