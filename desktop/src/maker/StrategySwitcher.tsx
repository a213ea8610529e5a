import { type KeyboardEvent, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { Icon } from "../kit/icons";
import type { StrategySummary } from "../strategies";
import { SEARCH_ABOVE, switcherGroups, switcherRow, switcherSummary } from "./switcherText";

type Props = {
  summaries: readonly StrategySummary[] | undefined;
  current: StrategySummary | undefined;
  onOpen: (strategyId: string) => void;
  onHome: () => void;
};

const ITEMS = "[data-switcher-item]";

/** The button naming the strategy shown, and its pop-up to change strategy. */
export function StrategySwitcher({ summaries, current, onOpen, onHome }: Props) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [place, setPlace] = useState<{ top: number; left: number; maxHeight: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);

  const close = (focusButton = true) => {
    setOpen(false);
    setSearch("");
    if (focusButton) button.current?.focus();
  };

  useLayoutEffect(() => {
    if (!open) return;
    const rect = button.current?.getBoundingClientRect();
    const main = button.current?.closest("main")?.getBoundingClientRect();
    if (!rect) return;
    const bottom = main?.bottom ?? window.innerHeight;
    setPlace({
      top: rect.bottom + 6,
      left: rect.left,
      maxHeight: Math.max(160, Math.min(600, bottom - rect.bottom - 16)),
    });
    const onDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (panel.current?.contains(target) || button.current?.contains(target)) return;
      setOpen(false);
      setSearch("");
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open]);

  // On opening: the search field, unless the pointer is coarse; else the current option.
  // biome-ignore lint/correctness/useExhaustiveDependencies: only when it opens
  useLayoutEffect(() => {
    if (!open || place === null || !panel.current) return;
    const root = panel.current;
    const field = root.querySelector<HTMLElement>("input");
    const coarse = window.matchMedia?.("(pointer: coarse)").matches ?? false;
    const chosen = root.querySelector<HTMLElement>("[aria-selected='true']");
    const first = root.querySelector<HTMLElement>(ITEMS);
    ((!coarse && field) || chosen || first)?.focus();
  }, [open, place === null]);

  const all = summaries ?? [];
  const groups = switcherGroups(all, search);
  const first = groups.writing[0] ?? groups.validated[0];

  const onKeyDown = (event: KeyboardEvent) => {
    const root = panel.current;
    if (!root) return;
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    const items = Array.from(root.querySelectorAll<HTMLElement>(ITEMS));
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (index: number) => {
      event.preventDefault();
      items[Math.max(0, Math.min(items.length - 1, index))]?.focus();
    };
    if (event.key === "ArrowDown") go(at + 1);
    else if (event.key === "ArrowUp") go(at - 1);
    else if (event.key === "Home") go(0);
    else if (event.key === "End") go(items.length - 1);
  };

  const option = (summary: StrategySummary) => (
    <button
      key={summary.strategyId}
      type="button"
      role="option"
      data-switcher-item=""
      aria-selected={summary.strategyId === current?.strategyId}
      className="maker-switcher__option"
      onClick={() => {
        close();
        onOpen(summary.strategyId);
      }}
    >
      <span className="maker-switcher__name">{summary.name}</span>
      <span className="maker-quiet">{switcherRow(summary)}</span>
    </button>
  );

  const group = (title: string, tip: string, list: StrategySummary[]) =>
    list.length === 0 ? null : (
      <div className="maker-switcher__group">
        <p className="maker-switcher__group-title" title={tip}>{`${title} · ${list.length}`}</p>
        <div role="listbox" aria-label={title}>
          {list.map(option)}
        </div>
      </div>
    );

  return (
    <>
      <button
        ref={button}
        type="button"
        className="maker-switcher"
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => (open ? close() : setOpen(true))}
      >
        <span className="maker-switcher__name">{current?.name ?? "Stratégie"}</span>
        {current ? <span className="maker-quiet">{switcherSummary(current)}</span> : null}
        <Icon name="chevron" size={14} />
      </button>
      {open
        ? createPortal(
            <div
              ref={panel}
              role="dialog"
              aria-label="Changer de stratégie"
              className="maker-switcher__panel"
              style={place ?? { visibility: "hidden" }}
              onKeyDown={onKeyDown}
            >
              <button
                type="button"
                data-switcher-item=""
                className="maker-switcher__new"
                onClick={() => {
                  close();
                  onHome();
                }}
              >
                <Icon name="plus" size={14} /> Nouvelle stratégie
              </button>
              {all.length > SEARCH_ABOVE ? (
                <input
                  data-switcher-item=""
                  className="maker-switcher__search"
                  type="search"
                  aria-label="Chercher une stratégie"
                  placeholder="Chercher une stratégie"
                  value={search}
                  onChange={(event) => setSearch(event.target.value)}
                  onKeyDown={(event) => {
                    if (event.key === "Enter" && first) {
                      event.preventDefault();
                      close();
                      onOpen(first.strategyId);
                    }
                  }}
                />
              ) : null}
              {summaries === undefined ? (
                <p className="maker-quiet">Chargement…</p>
              ) : all.length === 0 ? (
                <p className="maker-quiet">Aucune stratégie pour l'instant.</p>
              ) : groups.writing.length + groups.validated.length === 0 ? (
                <p className="maker-quiet">Aucune stratégie ne correspond.</p>
              ) : (
                <>
                  {group(
                    "En cours",
                    "Les stratégies que tu écris encore avec l'agent : sans version, ou dont la dernière version n'est pas encore validée.",
                    groups.writing,
                  )}
                  {group(
                    "Validées",
                    "Les stratégies dont la dernière version est validée et figée : leurs backtests et leur direct sont dans Stratégies.",
                    groups.validated,
                  )}
                </>
              )}
            </div>,
            document.body,
          )
        : null}
    </>
  );
}
