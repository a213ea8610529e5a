import {
  type ButtonHTMLAttributes,
  type ReactNode,
  type RefObject,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import { createPortal } from "react-dom";
import "./floatingMenu.css";

const GAP_PX = 8;

type Placement = { top?: number; bottom?: number; left?: number; right?: number; minWidth: number };

/** Under the anchor (above it in the lower half), left-aligned (right-aligned in the right half). */
export function placeMenu(anchor: DOMRect, viewport: { width: number; height: number }): Placement {
  const below = anchor.top + anchor.height / 2 < viewport.height / 2;
  const leftHalf = anchor.left + anchor.width / 2 < viewport.width / 2;
  return {
    ...(below
      ? { top: anchor.bottom + GAP_PX }
      : { bottom: viewport.height - anchor.top + GAP_PX }),
    ...(leftHalf ? { left: anchor.left } : { right: viewport.width - anchor.right }),
    minWidth: anchor.width,
  };
}

type Props = {
  anchor: RefObject<HTMLElement | null>;
  onClose: () => void;
  label: string;
  children: ReactNode;
  className?: string;
};

const ITEMS = "[role='menuitem'],[role='menuitemradio'],[role='menuitemcheckbox']";

function enabledItems(menu: HTMLElement): HTMLElement[] {
  return Array.from(menu.querySelectorAll<HTMLElement>(ITEMS)).filter(
    (item) => !item.hasAttribute("disabled") && item.getAttribute("aria-disabled") !== "true",
  );
}

/** A menu anchored to a button; rendered only while open. */
export function FloatingMenu({ anchor, onClose, label, children, className }: Props) {
  const menu = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useLayoutEffect(() => {
    const rect = anchor.current?.getBoundingClientRect();
    if (rect)
      setPlacement(placeMenu(rect, { width: window.innerWidth, height: window.innerHeight }));
  }, [anchor]);

  useLayoutEffect(() => {
    if (placement && menu.current) enabledItems(menu.current)[0]?.focus();
  }, [placement]);

  useEffect(() => {
    const close = () => closeRef.current();
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (menu.current?.contains(target) || anchor.current?.contains(target)) return;
      close();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("resize", close);
    window.addEventListener("blur", close);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("resize", close);
      window.removeEventListener("blur", close);
    };
  }, [anchor]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    const root = menu.current;
    if (!root) return;
    const items = enabledItems(root);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (index: number) => {
      event.preventDefault();
      event.stopPropagation();
      items[(index + items.length) % items.length]?.focus();
    };
    switch (event.key) {
      case "ArrowDown":
        return go(at + 1);
      case "ArrowUp":
        return go(at < 0 ? -1 : at - 1);
      case "Home":
        return go(0);
      case "End":
        return go(items.length - 1);
      case "Escape":
        event.preventDefault();
        event.stopPropagation();
        anchor.current?.focus();
        closeRef.current();
        return;
      case "Tab":
        // Leaves from the anchor, so Tab goes on to what follows the menu's button.
        anchor.current?.focus();
        closeRef.current();
        return;
    }
  };

  return createPortal(
    <div
      ref={menu}
      role="menu"
      aria-label={label}
      className={`kit-menu${className ? ` ${className}` : ""}`}
      style={placement ?? { visibility: "hidden" }}
      onKeyDown={onKeyDown}
    >
      {children}
    </div>,
    document.body,
  );
}

type ItemProps = ButtonHTMLAttributes<HTMLButtonElement> & { tone?: "danger" };

export function MenuItem({ tone, className, ...props }: ItemProps) {
  return (
    <button
      type="button"
      role="menuitem"
      tabIndex={-1}
      {...props}
      className={`kit-menu__item${tone ? ` kit-menu__item--${tone}` : ""}${className ? ` ${className}` : ""}`}
    />
  );
}
