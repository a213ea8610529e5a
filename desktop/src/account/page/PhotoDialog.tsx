import { useRef, useState } from "react";
import { Dialog } from "../../kit/Dialog";
import { Notice } from "../../kit/Notice";
import { AccountAvatar } from "../AccountAvatar";
import { profilePhoto, useProfilePhoto } from "../profilePhoto";

type Status = "idle" | "sending" | "removing" | "saved" | "removed";

const statusText: Record<Status, string> = {
  idle: "",
  sending: "Envoi…",
  removing: "Retrait…",
  saved: "Photo enregistrée",
  removed: "Photo retirée",
};

export function PhotoDialog({ name, onClose }: { name: string; onClose: () => void }) {
  const photo = useProfilePhoto();
  const picker = useRef<HTMLInputElement>(null);
  const [status, setStatus] = useState<Status>("idle");
  const [problem, setProblem] = useState<string | null>(null);
  const busy = status === "sending" || status === "removing";

  const run = async (kind: "sending" | "removing", action: () => Promise<string | null>) => {
    setStatus(kind);
    setProblem(null);
    let failure: string | null;
    try {
      failure = await action();
    } catch {
      failure = "Une erreur inattendue est survenue.";
    }
    setProblem(failure);
    setStatus(failure ? "idle" : kind === "sending" ? "saved" : "removed");
  };

  return (
    <Dialog title="Photo de profil" eyebrow="Mon compte" onClose={onClose} canClose={() => !busy}>
      <div className="account-photo">
        <AccountAvatar name={name} size="large" />
        <p role="status" className="account-photo__status">
          {statusText[status]}
        </p>
        {problem ? <Notice tone="error">{problem}</Notice> : null}
        <div className="account-photo__actions">
          <input
            ref={picker}
            type="file"
            hidden
            accept="image/jpeg,image/png,image/webp,image/*"
            aria-label="Choisir une photo"
            onChange={(event) => {
              const file = event.currentTarget.files?.[0];
              event.currentTarget.value = "";
              if (file) void run("sending", () => profilePhoto.upload(file));
            }}
          />
          <button
            type="button"
            className="account-button account-button--primary"
            disabled={busy}
            onClick={() => picker.current?.click()}
          >
            Choisir une photo
          </button>
          {photo.address ? (
            <button
              type="button"
              className="account-button"
              disabled={busy}
              onClick={() => void run("removing", () => profilePhoto.remove())}
            >
              Retirer la photo
            </button>
          ) : null}
        </div>
        <p className="account-note">
          Recadrée en carré et réduite à 256 px sur ton appareil, puis gardée dans un espace privé à
          ton compte.
        </p>
      </div>
    </Dialog>
  );
}
