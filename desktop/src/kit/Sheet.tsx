import { type ReactNode, useEffect, useId, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useCloseRequest } from "./closeRequest";
import { DialogHead } from "./DialogHead";
import { escapeBelongsToField, trapTab, useModalLayer } from "./modalLayer";
import { type Detent, DRAG_SLOP_PX, sheetRelease } from "./sheetRelease";
import "./sheet.css";

const SLIDE_FALLBACK_MS = 700;
let lastSheet = 0;

export type SheetProps = {
  title: string;
  eyebrow?: string;
  closeLabel?: string;
  onClose: () => void;
  canClose?: () => boolean;
  footer?: ReactNode;
  children: ReactNode;
  detent?: Detent;
};

type Drag = {
  pointer: number;
  startY: number;
  lastY: number;
  lastTime: number;
  speed: number;
  moving: boolean;
};

/** A bottom sheet with two detents, dragged by its grip, closed by the system's back gesture. */
export function Sheet({
  title,
  eyebrow,
  closeLabel,
  onClose,
  canClose,
  footer,
  children,
  detent: initial = "large",
}: SheetProps) {
  const layer = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const [detent, setDetent] = useState<Detent>(initial);
  const [offset, setOffset] = useState(0);
  const drag = useRef<Drag | null>(null);
  const dragged = useRef(false);
  const close = useCloseRequest({ onClose, canClose, fallbackMs: SLIDE_FALLBACK_MS });
  const requestRef = useRef(close.request);
  requestRef.current = close.request;
  useModalLayer(layer, panel);

  // The history entry that lets the back gesture close the sheet.
  const [sheetId] = useState(() => ++lastSheet);
  const closing = close.closing;
  const pendingBack = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    if (closing) return;
    // A remount right after an unmount (development's double effects) keeps the same entry.
    if (pendingBack.current) clearTimeout(pendingBack.current);
    pendingBack.current = null;
    const ours = () =>
      (window.history.state as { tavroSheet?: number } | null)?.tavroSheet === sheetId;
    if (!ours())
      window.history.pushState({ ...(window.history.state ?? {}), tavroSheet: sheetId }, "");
    const onPop = () => {
      if (ours()) return;
      if (!requestRef.current()) {
        window.history.pushState({ ...(window.history.state ?? {}), tavroSheet: sheetId }, "");
      }
    };
    window.addEventListener("popstate", onPop);
    return () => {
      window.removeEventListener("popstate", onPop);
      pendingBack.current = setTimeout(() => {
        pendingBack.current = null;
        if (ours()) window.history.back();
      }, 0);
    };
  }, [closing, sheetId]);

  const heights = (): Record<Detent, number> => {
    const viewport = window.innerHeight;
    return { large: viewport * 0.92, medium: viewport * 0.55 };
  };

  const onPointerDown = (event: React.PointerEvent) => {
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = {
      pointer: event.pointerId,
      startY: event.clientY,
      lastY: event.clientY,
      lastTime: event.timeStamp,
      speed: 0,
      moving: false,
    };
    dragged.current = false;
  };
  const onPointerMove = (event: React.PointerEvent) => {
    const state = drag.current;
    if (!state || state.pointer !== event.pointerId) return;
    const distance = event.clientY - state.startY;
    if (!state.moving && Math.abs(distance) <= DRAG_SLOP_PX) return;
    state.moving = true;
    const elapsed = event.timeStamp - state.lastTime;
    if (elapsed > 0) state.speed = (event.clientY - state.lastY) / elapsed;
    state.lastY = event.clientY;
    state.lastTime = event.timeStamp;
    setOffset(distance);
  };
  const onPointerUp = (event: React.PointerEvent) => {
    const state = drag.current;
    drag.current = null;
    if (!state?.moving) return;
    dragged.current = true;
    const outcome = sheetRelease({
      detent,
      heights: heights(),
      distance: event.clientY - state.startY,
      speed: state.speed,
    });
    setOffset(0);
    if (outcome === "close") close.request();
    else setDetent(outcome);
  };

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

  const style = offset !== 0 ? { transform: `translateY(${Math.max(offset, -40)}px)` } : undefined;
  return createPortal(
    <div ref={layer} className={`kit-sheet-layer${closing ? " is-leaving" : ""}`}>
      <div className="kit-sheet-veil" aria-hidden="true" onClick={() => close.request()} />
      <div
        ref={panel}
        className={`kit-sheet kit-sheet--${detent}${offset !== 0 ? " is-dragging" : ""}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        style={style}
        onAnimationEnd={close.onAnimationEnd}
      >
        <button
          type="button"
          className="kit-sheet__grip"
          aria-label={detent === "large" ? "Réduire la feuille" : "Agrandir la feuille"}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={() => {
            drag.current = null;
            setOffset(0);
          }}
          onClick={() => {
            if (dragged.current) {
              dragged.current = false;
              return;
            }
            setDetent(detent === "large" ? "medium" : "large");
          }}
        >
          <span className="kit-sheet__grabber" />
        </button>
        <DialogHead
          className="kit-sheet__head"
          titleId={titleId}
          title={title}
          eyebrow={eyebrow}
          closeLabel={closeLabel}
          onClose={() => close.request()}
        />
        <div className="kit-sheet__body">{children}</div>
        {footer ? <footer className="kit-dialog__foot">{footer}</footer> : null}
      </div>
    </div>,
    document.body,
  );
}
