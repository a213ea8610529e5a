import { useEffect, useRef, useState } from "react";
import type { JournalTemplate } from "./journalRecords";

/** The page's foot: quick entry, and a new entry on the last used template or one chosen here. */
export function BottomBar({
  usable,
  overlayOpen,
  onQuick,
  onNew,
}: {
  usable: JournalTemplate[];
  overlayOpen: boolean;
  /** Absent while the quick entry is not available on this page. */
  onQuick?: () => void;
  onNew: (templateId: string | null) => void;
}) {
  const [choosing, setChoosing] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!choosing) return;
    const onPointer = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setChoosing(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setChoosing(false);
    };
    document.addEventListener("pointerdown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [choosing]);
  const none = usable.length === 0;
  return (
    <footer className="journal-bottombar" ref={box}>
      {onQuick && (
        <button type="button" disabled={none} onClick={onQuick}>
          Saisie rapide
        </button>
      )}
      <button
        type="button"
        className="journal-primary"
        disabled={none || overlayOpen}
        aria-keyshortcuts="N"
        onClick={() => onNew(null)}
      >
        + Nouvelle entrée{" "}
        <span className="journal-key" aria-hidden="true">
          N
        </span>
      </button>
      {usable.length > 1 && (
        <button
          type="button"
          aria-label="Choisir le modèle de la nouvelle entrée"
          aria-expanded={choosing}
          disabled={overlayOpen}
          onClick={() => setChoosing((c) => !c)}
        >
          ▾
        </button>
      )}
      {choosing && (
        <div className="journal-bottombar__menu" role="menu">
          {usable.map((t) => (
            <button
              key={t.id}
              type="button"
              role="menuitem"
              onClick={() => {
                setChoosing(false);
                onNew(t.id);
              }}
            >
              {t.name}
            </button>
          ))}
        </div>
      )}
    </footer>
  );
}
