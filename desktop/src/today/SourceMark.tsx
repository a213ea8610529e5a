import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { SummaryReference } from "./dailyRecords";

function note(r: SummaryReference): string {
  if (r.kind === "event") return `${r.title} · Forex Factory`;
  if (r.title !== "") return r.title;
  if (r.kind === "market") return "Hyperliquid · prix mark et variation sur 24 h";
  if (r.kind === "mover") return "CoinGecko · variation sur 24 h";
  return "";
}

/** A sentence's numbered mark and the popover of its references. */
export function SourceMark({
  number,
  sources,
  references,
}: {
  number: number;
  sources: readonly string[];
  references: Readonly<Record<string, SummaryReference>>;
}) {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!open) setFlip({ left: false, above: false });
  }, [open]);
  const [pinned, setPinned] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const box = useRef<HTMLSpanElement>(null);
  const panel = useRef<HTMLSpanElement>(null);
  const [flip, setFlip] = useState({ left: false, above: false });
  // The panel flips left or above when it would leave the page.
  useLayoutEffect(() => {
    if (!open || !panel.current) return;
    const rect = panel.current.getBoundingClientRect();
    setFlip({ left: rect.right > window.innerWidth, above: rect.bottom > window.innerHeight });
  }, [open]);
  const later = (fn: () => void, ms: number) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(fn, ms);
  };
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      setOpen(false);
      setPinned(false);
    };
    const onDown = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) {
        setOpen(false);
        setPinned(false);
      }
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onDown);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onDown);
    };
  }, [open]);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: hovering only previews what the button opens
    <span
      ref={box}
      className="today-mark-box"
      onMouseEnter={() => later(() => setOpen(true), 120)}
      onMouseLeave={() => !pinned && later(() => setOpen(false), 180)}
    >
      <button
        type="button"
        className="today-mark"
        aria-expanded={open}
        aria-label={`Sources ${number}`}
        onClick={() => {
          setPinned(!open);
          setOpen(!open);
        }}
      >
        {number}
      </button>
      {open ? (
        <span
          ref={panel}
          className={`today-popover${flip.left ? " is-left" : ""}${flip.above ? " is-above" : ""}`}
          role="tooltip"
        >
          {sources.map((id) => {
            const r = references[id];
            if (!r) return null;
            return (
              <span key={id} className="today-ref">
                {r.kind === "news" && r.url ? (
                  <a href={r.url} target="_blank" rel="noreferrer noopener" title="Lire l'article">
                    {r.label}
                  </a>
                ) : (
                  <strong>{r.label}</strong>
                )}
                {note(r) ? <small>{note(r)}</small> : null}
              </span>
            );
          })}
        </span>
      ) : null}
    </span>
  );
}
