import { type ReactNode, useState } from "react";
import "./deleteConfirm.css";

type Props = {
  /** The opener's text, e.g. "Supprimer cette routine". */
  label: string;
  busy?: boolean;
  problem?: string | null;
  onConfirm: () => void;
  onCancel?: () => void;
  /** Opens already confirming (when the deletion was asked for elsewhere). */
  defaultOpen?: boolean;
  /** What the deletion takes away, shown above the buttons. */
  children?: ReactNode;
};

/** A link at the foot of an item that opens an inline "Supprimer" / "Annuler" confirmation. */
export function DeleteConfirm({
  label,
  busy = false,
  problem,
  onConfirm,
  onCancel,
  defaultOpen = false,
  children,
}: Props) {
  const [open, setOpen] = useState(defaultOpen);
  if (!open) {
    return (
      <button
        type="button"
        className="kit-link-button kit-delete__open"
        onClick={() => setOpen(true)}
      >
        {label}
      </button>
    );
  }
  return (
    <section className="kit-delete" aria-label={label}>
      {children ? <div className="kit-delete__content">{children}</div> : null}
      {problem ? (
        <p className="kit-delete__problem" role="alert">
          {problem}
        </p>
      ) : null}
      <div className="kit-delete__buttons">
        <button
          type="button"
          className="kit-button kit-button--danger"
          disabled={busy}
          onClick={onConfirm}
        >
          {busy ? "Suppression…" : "Supprimer"}
        </button>
        <button
          type="button"
          className="kit-button"
          disabled={busy}
          onClick={() => {
            setOpen(false);
            onCancel?.();
          }}
        >
          Annuler
        </button>
      </div>
    </section>
  );
}
