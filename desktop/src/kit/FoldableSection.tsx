import { type ReactNode, useId, useState } from "react";
import { Icon } from "./icons";
import "./foldableSection.css";

type Props = {
  title: string;
  meta?: string;
  actions?: ReactNode;
  defaultOpen?: boolean;
  /** Controlled open state; with it, `onToggle` receives the wanted state. */
  open?: boolean;
  onToggle?: (open: boolean) => void;
  /** Keep the body mounted (hidden) while closed, so its state survives. */
  keepMounted?: boolean;
  level?: 2 | 3;
  children: ReactNode;
};

export function FoldableSection({
  title,
  meta,
  actions,
  defaultOpen = true,
  open: controlled,
  onToggle,
  keepMounted = false,
  level = 2,
  children,
}: Props) {
  const [own, setOwn] = useState(defaultOpen);
  const open = controlled ?? own;
  const bodyId = useId();
  const Heading = level === 3 ? "h3" : "h2";
  const toggle = () => {
    if (controlled === undefined) setOwn(!open);
    onToggle?.(!open);
  };
  return (
    <section className={`kit-fold${open ? " is-open" : ""}`}>
      <div className="kit-fold__head">
        <Heading className="kit-fold__heading">
          <button
            type="button"
            className="kit-fold__toggle"
            aria-expanded={open}
            aria-controls={bodyId}
            onClick={toggle}
          >
            <Icon name="chevron" className="kit-fold__chevron" />
            <span className="kit-fold__title">{title}</span>
            {/* The blank keeps "title meta" apart in the button's accessible name. */}
            {meta ? (
              <>
                {" "}
                <span className="kit-fold__meta">{meta}</span>
              </>
            ) : null}
          </button>
        </Heading>
        {actions ? <div className="kit-fold__actions">{actions}</div> : null}
      </div>
      <div id={bodyId} className="kit-fold__body" hidden={!open}>
        {open || keepMounted ? children : null}
      </div>
    </section>
  );
}
