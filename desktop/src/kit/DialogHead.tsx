import { Icon } from "./icons";

type Props = {
  className: string;
  titleId: string;
  title: string;
  eyebrow?: string | undefined;
  /** What the close button says to a screen reader; "Fermer" unless the dialog names it. */
  closeLabel?: string | undefined;
  onClose: () => void;
};

/** The head of a dialog or a sheet: its eyebrow, its title, and the close button. */
export function DialogHead({ className, titleId, title, eyebrow, closeLabel, onClose }: Props) {
  return (
    <header className={className}>
      <div>
        {eyebrow ? <p className="kit-dialog__eyebrow">{eyebrow}</p> : null}
        <h2 id={titleId} className="kit-dialog__title">
          {title}
        </h2>
      </div>
      <button
        type="button"
        className="kit-dialog__close"
        aria-label={closeLabel ?? "Fermer"}
        title={closeLabel ?? "Fermer"}
        onClick={onClose}
      >
        <Icon name="x" size={18} />
      </button>
    </header>
  );
}
