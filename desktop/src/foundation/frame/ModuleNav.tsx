import { type KeyboardEvent, useEffect, useLayoutEffect, useRef, useState } from "react";
import { Icon } from "../../kit/icons";
import type { ModuleId } from "../moduleIds";
import { ModuleIcon } from "./ModuleIcon";
import { type MenuGroup, menuGroups, menuItemLabel } from "./menuGroups";
import { moduleEntry } from "./moduleCatalogue";
import type { Navigate } from "./navigation";

const openDelayMs = 90;
const closeDelayMs = 220;

type OpenMenu = {
  readonly group: string;
  readonly by: "pointer" | "click";
  readonly focusFirst: boolean;
};

export function ModuleNav({ page, navigate }: { page: ModuleId; navigate: Navigate }) {
  const [open, setOpen] = useState<OpenMenu | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const openRef = useRef(open);
  openRef.current = open;

  const later = (work: () => void, ms: number) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(work, ms);
  };

  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(null);
    const onPointerDown = (event: PointerEvent) => {
      const group = document.querySelector(`[data-nav-group="${open.group}"]`);
      if (!group?.contains(event.target as Node)) close();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("blur", close);
    window.addEventListener("resize", close);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("blur", close);
      window.removeEventListener("resize", close);
    };
  }, [open]);

  useEffect(() => () => clearTimeout(timer.current), []);

  return (
    <nav className="frame-nav" aria-label="Modules">
      {menuGroups.map((group) => (
        <NavGroup
          key={group.id}
          group={group}
          current={group.items.includes(page as never)}
          page={page}
          open={open?.group === group.id ? open : null}
          onPointerEnter={() => {
            if (group.items.length < 2) return;
            if (openRef.current && openRef.current.group !== group.id) {
              clearTimeout(timer.current);
              setOpen({ group: group.id, by: "pointer", focusFirst: false });
            } else if (!openRef.current) {
              later(
                () => setOpen({ group: group.id, by: "pointer", focusFirst: false }),
                openDelayMs,
              );
            } else {
              clearTimeout(timer.current);
            }
          }}
          onPointerLeave={() => {
            const current = openRef.current;
            if (!current) {
              clearTimeout(timer.current);
              return;
            }
            if (current.group === group.id && current.by === "pointer")
              later(() => setOpen(null), closeDelayMs);
          }}
          onOpen={(by, focusFirst) => {
            clearTimeout(timer.current);
            setOpen({ group: group.id, by, focusFirst });
          }}
          onClose={() => setOpen(null)}
          navigate={(id) => {
            setOpen(null);
            navigate(id);
          }}
        />
      ))}
    </nav>
  );
}

type GroupProps = {
  group: MenuGroup;
  current: boolean;
  page: ModuleId;
  open: OpenMenu | null;
  onPointerEnter: () => void;
  onPointerLeave: () => void;
  onOpen: (by: "pointer" | "click", focusFirst: boolean) => void;
  onClose: () => void;
  navigate: (id: ModuleId) => void;
};

function NavGroup({
  group,
  current,
  page,
  open,
  onPointerEnter,
  onPointerLeave,
  onOpen,
  onClose,
  navigate,
}: GroupProps) {
  const root = useRef<HTMLDivElement>(null);
  const caret = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const first = moduleEntry(group.items[0] as ModuleId);
  const several = group.items.length > 1;
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);

  // The strip scrolls sideways, so the menu is placed against the window rather than inside it.
  useLayoutEffect(() => {
    if (!open) return;
    const rect = root.current?.getBoundingClientRect();
    if (rect)
      setPlace({
        top: rect.bottom + 6,
        left: Math.max(8, Math.min(rect.left, window.innerWidth - 360)),
      });
  }, [open]);

  useEffect(() => {
    if (current) root.current?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [current]);

  useEffect(() => {
    if (open?.focusFirst && place)
      menu.current?.querySelector<HTMLElement>("[role='menuitem']")?.focus();
  }, [open, place]);

  const openByKeyboard = (event: KeyboardEvent) => {
    event.preventDefault();
    onOpen("click", true);
  };

  const onMenuKey = (event: KeyboardEvent) => {
    const items = Array.from(
      menu.current?.querySelectorAll<HTMLElement>("[role='menuitem']") ?? [],
    );
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (index: number) => {
      event.preventDefault();
      items[(index + items.length) % items.length]?.focus();
    };
    if (event.key === "ArrowDown") go(at + 1);
    else if (event.key === "ArrowUp") go(at - 1);
    else if (event.key === "Home") go(0);
    else if (event.key === "End") go(items.length - 1);
    else if (event.key === "Escape") {
      event.preventDefault();
      onClose();
      caret.current?.focus();
    }
  };

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: hover opens the menu; the buttons inside carry the keyboard
    <div
      ref={root}
      className={`frame-nav__group${current ? " is-current" : ""}`}
      data-nav-group={group.id}
      onPointerEnter={(event) => event.pointerType === "mouse" && onPointerEnter()}
      onPointerLeave={(event) => event.pointerType === "mouse" && onPointerLeave()}
      onBlur={(event) => {
        if (open && !root.current?.contains(event.relatedTarget as Node | null)) onClose();
      }}
    >
      <button
        type="button"
        className="frame-nav__button"
        // A native tooltip would cover the open menu, which already says what the group holds.
        title={open && several ? undefined : first.hint}
        aria-current={current ? "page" : undefined}
        onClick={() => navigate(first.id)}
        onKeyDown={(event) => {
          if (several && event.key === "ArrowDown") openByKeyboard(event);
        }}
      >
        {group.label}
      </button>
      {several ? (
        <button
          ref={caret}
          type="button"
          className="frame-nav__caret"
          aria-label={`Menu ${group.label}`}
          aria-haspopup="menu"
          aria-expanded={open !== null}
          onClick={(event) => {
            // A click from the keyboard (Enter, Space) arrives with detail 0.
            if (event.detail === 0) {
              if (open) onClose();
              else onOpen("click", true);
              return;
            }
            if (open?.by === "pointer") onOpen("click", false);
            else if (open) onClose();
            else onOpen("click", false);
          }}
          onKeyDown={(event) => {
            if (event.key === "ArrowDown") openByKeyboard(event);
          }}
        >
          <Icon name="chevron" size={14} />
        </button>
      ) : null}
      {open && several ? (
        <div
          ref={menu}
          className="frame-nav__menu"
          role="menu"
          aria-label={group.title}
          style={place ?? { visibility: "hidden" }}
          onKeyDown={onMenuKey}
        >
          <p className="frame-nav__menu-title">{group.title}</p>
          <p className="frame-nav__menu-line">{group.line}</p>
          {group.items.map((id) => {
            const entry = moduleEntry(id);
            return (
              <button
                key={id}
                type="button"
                role="menuitem"
                tabIndex={-1}
                className={`frame-nav__item${page === id ? " is-current" : ""}`}
                aria-current={page === id ? "page" : undefined}
                onClick={() => navigate(id)}
              >
                <span className="frame-nav__item-icon">
                  <ModuleIcon id={id} size={18} />
                </span>
                <span className="frame-nav__item-text">
                  <span className="frame-nav__item-label">{menuItemLabel(id, entry.label)}</span>
                  <span className="frame-nav__item-hint">{entry.hint}</span>
                </span>
              </button>
            );
          })}
        </div>
      ) : null}
    </div>
  );
}
