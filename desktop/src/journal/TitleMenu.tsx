import { type FormEvent, useEffect, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";

type Mode = "menu" | "save" | "rename" | "delete";

/** The page's title and its menu: save the shown view, and update, rename or delete the open one. */
export function TitleMenu({
  title,
  openName,
  changed,
  full,
  onSave,
  onUpdate,
  onRename,
  onDelete,
}: {
  title: string;
  /** The open saved view's name, or null when none is open. */
  openName: string | null;
  changed: boolean;
  full: boolean;
  onSave: (name: string) => Promise<void>;
  onUpdate: () => Promise<void>;
  onRename: (name: string) => Promise<void>;
  onDelete: () => Promise<void>;
}) {
  const [open, setOpen] = useState(false);
  const [mode, setMode] = useState<Mode>("menu");
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = () => {
    setOpen(false);
    setMode("menu");
    setName("");
    setError(null);
  };
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) closeRef.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeRef.current();
    };
    document.addEventListener("pointerdown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);
  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    try {
      await action();
      close();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  };
  const submit = (action: (n: string) => Promise<void>) => (e: FormEvent) => {
    e.preventDefault();
    const n = name.trim();
    if (n !== "") void run(() => action(n));
  };
  const cancel = (
    <button
      type="button"
      onClick={() => {
        setMode("menu");
        setError(null);
      }}
    >
      Annuler
    </button>
  );
  return (
    <div className="journal-title" ref={box}>
      <button type="button" aria-expanded={open} onClick={() => (open ? close() : setOpen(true))}>
        <h1>{title} ▾</h1>
      </button>
      {open && (
        <div className="journal-title__menu">
          {mode === "menu" && (
            <div role="menu">
              <button
                type="button"
                role="menuitem"
                disabled={full}
                title={full ? "Le journal garde 100 vues au plus : supprimes-en une." : undefined}
                onClick={() => setMode("save")}
              >
                Enregistrer cette vue…
              </button>
              {openName !== null && (
                <>
                  <button
                    type="button"
                    role="menuitem"
                    disabled={!changed || busy}
                    onClick={() => void run(onUpdate)}
                  >
                    {`Mettre à jour « ${openName} »`}
                  </button>
                  <button
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      setName(openName);
                      setMode("rename");
                    }}
                  >
                    {`Renommer « ${openName} »…`}
                  </button>
                  <button type="button" role="menuitem" onClick={() => setMode("delete")}>
                    {`Supprimer « ${openName} »…`}
                  </button>
                </>
              )}
            </div>
          )}
          {mode === "save" && (
            <form onSubmit={submit(onSave)}>
              <label>
                Nom de la vue
                <input
                  maxLength={80}
                  placeholder="Pertes > 1 R"
                  value={name}
                  onChange={(e) => setName(e.target.value)}
                />
              </label>
              <button type="submit" disabled={busy || name.trim() === ""}>
                Enregistrer
              </button>
              {cancel}
            </form>
          )}
          {mode === "rename" && (
            <form onSubmit={submit(onRename)}>
              <label>
                Nouveau nom
                <input maxLength={80} value={name} onChange={(e) => setName(e.target.value)} />
              </label>
              <button type="submit" disabled={busy || name.trim() === ""}>
                Renommer
              </button>
              {cancel}
            </form>
          )}
          {mode === "delete" && openName !== null && (
            <div>
              <p>{`La vue « ${openName} » est supprimée ; ses entrées ne changent pas.`}</p>
              <button type="button" disabled={busy} onClick={() => void run(onDelete)}>
                Supprimer la vue
              </button>
              {cancel}
            </div>
          )}
          {error && <p role="alert">{error}</p>}
        </div>
      )}
    </div>
  );
}
