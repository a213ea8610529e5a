import type { ReactNode } from "react";
import { Icon, type IconName } from "./icons";
import "./settingRow.css";

type SectionProps = {
  id: string;
  title: string;
  intro: string;
  icon?: IconName;
  danger?: boolean;
  children: ReactNode;
};

/** A titled group of setting rows; its heading can take the focus when an index jumps to it. */
export function SettingSection({ id, title, intro, icon, danger = false, children }: SectionProps) {
  return (
    <section
      id={id}
      className={`kit-setting-section${danger ? " kit-setting-section--danger" : ""}`}
      aria-labelledby={`${id}-title`}
    >
      <header className="kit-setting-section__head">
        <h2 id={`${id}-title`} tabIndex={-1}>
          {icon ? <Icon name={icon} size={18} /> : null}
          {title}
        </h2>
        <p>{intro}</p>
      </header>
      <div className="kit-setting-section__rows">{children}</div>
    </section>
  );
}

type RowProps = {
  label: ReactNode;
  help?: ReactNode;
  wide?: boolean;
  children?: ReactNode;
};

/** One setting: its label and help on the left, its value or control on the right (below when wide). */
export function SettingRow({ label, help, wide = false, children }: RowProps) {
  return (
    <div className={`kit-setting-row${wide ? " kit-setting-row--wide" : ""}`}>
      <div className="kit-setting-row__text">
        <div className="kit-setting-row__label">{label}</div>
        {help ? <div className="kit-setting-row__help">{help}</div> : null}
      </div>
      {children !== undefined ? <div className="kit-setting-row__value">{children}</div> : null}
    </div>
  );
}

type ChipProps = { state: "on" | "warn" | "down" | "idle"; text: string; title?: string };

/** A state shown as a short word on a tinted ground. */
export function StateChip({ state, text, title }: ChipProps) {
  return (
    <span className="kit-state-chip" data-state={state} title={title}>
      {text}
    </span>
  );
}
