import { type ReactNode, useId, useRef } from "react";
import { createPortal } from "react-dom";
import { useCloseRequest } from "./closeRequest";
import { DialogHead } from "./DialogHead";
import { LEAVE_FALLBACK_MS } from "./leaving";
import { escapeBelongsToField, trapTab, useModalLayer } from "./modalLayer";
import { isPhoneShell } from "./phoneShell";
import { Sheet } from "./Sheet";
import "./dialog.css";

export type DialogProps = {
  title: string;
  eyebrow?: string;
  size?: "normal" | "wide";
  /** The close button's name when "Fermer" says too little. */
  closeLabel?: string;
  onClose: () => void;
  /** Answers false while closing must wait (a save running). */
  canClose?: () => boolean;
  footer?: ReactNode;
  children: ReactNode;
};

/** A modal dialog on the desktop; inside the phone frame the same call gives a sheet. */
export function Dialog(props: DialogProps) {
  return isPhoneShell() ? <Sheet {...props} detent="large" /> : <DesktopDialog {...props} />;
}

function DesktopDialog({
  title,
  eyebrow,
  closeLabel,
  size = "normal",
  onClose,
  canClose,
  footer,
  children,
}: DialogProps) {
  const layer = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const close = useCloseRequest({ onClose, canClose, fallbackMs: LEAVE_FALLBACK_MS });
  useModalLayer(layer, panel);

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Escape") {
      if (event.defaultPrevented || escapeBelongsToField(event.target)) return;
      event.preventDefault();
      event.stopPropagation();
      close.request();
    } else if (event.key === "Tab" && panel.current) {
      trapTab(event, panel.current);
    }
  };

  return createPortal(
    <div ref={layer} className={`kit-dialog-layer${close.closing ? " is-leaving" : ""}`}>
      <div
        className="kit-dialog-veil"
        aria-hidden="true"
        data-testid="dialog-veil"
        onClick={() => close.request()}
      />
      <div
        ref={panel}
        className={`kit-dialog kit-dialog--${size}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        onAnimationEnd={close.onAnimationEnd}
      >
        <DialogHead
          className="kit-dialog__head"
          titleId={titleId}
          title={title}
          eyebrow={eyebrow}
          closeLabel={closeLabel}
          onClose={() => close.request()}
        />
        <div className="kit-dialog__body">{children}</div>
        {footer ? <footer className="kit-dialog__foot">{footer}</footer> : null}
      </div>
    </div>,
    document.body,
  );
}
