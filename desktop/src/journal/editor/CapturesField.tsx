import { useRef, useState } from "react";
import { ApiError } from "../../foundation/apiError";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { Dialog } from "../../kit/Dialog";
import { useServiceFile } from "../../kit/fileLoader";
import { captureType, pastedName, reduceCapture, sizeText, uploadName } from "./captures";
import { capturePath, uploadCapture } from "./entryCalls";
import { journalFiles } from "./journalFiles";

const FAILED: Record<number, string> = { 404: "Fichier introuvable." };

function Thumbnail({ id, alt, onOpen }: { id: string; alt: string; onOpen: () => void }) {
  const { ref, state } = useServiceFile<HTMLButtonElement>(journalFiles, capturePath(id));
  return (
    <button
      ref={ref}
      type="button"
      className="journal-capture__thumb"
      aria-label={`Ouvrir la capture en grand : ${alt}`}
      onClick={onOpen}
    >
      {state.kind === "ready" ? (
        <img src={state.url} alt={alt} />
      ) : state.kind === "failed" ? (
        <span role="alert">
          {state.error instanceof ApiError && state.error.status !== null
            ? (FAILED[state.error.status] ?? "Le fichier n'a pas pu être lu.")
            : "Le fichier n'a pas pu être lu."}
        </span>
      ) : (
        <span className="journal-muted">…</span>
      )}
    </button>
  );
}

/** The full image inside the application: the shell opens no tab, and no token would follow. */
export function CaptureDialog({
  id,
  alt,
  onClose,
}: {
  id: string;
  alt: string;
  onClose: () => void;
}) {
  const { ref, state } = useServiceFile<HTMLDivElement>(journalFiles, capturePath(id), false);
  return (
    <Dialog title={alt} eyebrow="Capture" size="wide" onClose={onClose}>
      <div ref={ref} className="journal-capture__full">
        {state.kind === "ready" ? (
          <img src={state.url} alt={alt} />
        ) : state.kind === "failed" ? (
          <p role="alert">{errorText(state.error)}</p>
        ) : (
          <p>Lecture de la capture…</p>
        )}
      </div>
    </Dialog>
  );
}

interface Props {
  readonly label: string;
  readonly ids: string[];
  readonly max: number;
  readonly maxBytes: number;
  readonly readOnly: boolean;
  readonly onChange: (ids: string[]) => void;
  /** Takes pasted files when this field is the paste's target. */
  readonly register?: (take: ((files: File[]) => void) | null) => void;
  readonly onFocusWithin?: () => void;
}

/** Captures of one image field (or the joined ones): thumbnails, drop zone, picker, uploads. */
export function CapturesField({
  label,
  ids,
  max,
  maxBytes,
  readOnly,
  onChange,
  register,
  onFocusWithin,
}: Props) {
  const [uploading, setUploading] = useState<string[]>([]);
  const [problems, setProblems] = useState<string[]>([]);
  const [open, setOpen] = useState<number | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const current = useRef(ids);
  current.current = ids;

  const take = async (files: File[], pasted: boolean) => {
    const at = new Date();
    const found: string[] = [];
    let pending = uploading.length;
    for (const [i, file] of files.entries()) {
      const name = pasted ? pastedName(file, at, i + 1) : file.name || "capture";
      const type = captureType(file);
      if (!type) {
        found.push(`${name} : seulement des captures, en PNG, JPEG, GIF ou WebP.`);
        continue;
      }
      if (current.current.length + pending >= max) {
        found.push(`${name} : ce champ est plein.`);
        continue;
      }
      pending += 1;
      setUploading((u) => [...u, name]);
      try {
        const reduced = await reduceCapture(file, type);
        if (reduced.blob.size > maxBytes) {
          found.push(
            `${name} : ${sizeText(reduced.blob.size)}, au-delà de ${sizeText(maxBytes)} par capture.`,
          );
          continue;
        }
        const made = await uploadCapture(apiClient, reduced.blob, uploadName(name, reduced.type));
        current.current = [...current.current, made.id];
        onChange(current.current);
      } catch (error) {
        found.push(
          error instanceof ApiError && error.status !== null
            ? `${name} : ${errorText(error)}`
            : `${name} : image illisible.`,
        );
      } finally {
        pending -= 1;
        setUploading((u) => u.filter((n) => n !== name));
      }
    }
    setProblems(found);
  };
  register?.((files) => void take(files, true));

  const room = ids.length + uploading.length < max;
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: a drop target around the field
    <div
      className="journal-captures"
      onFocus={onFocusWithin}
      onDragOver={(e) => {
        if (!readOnly && room) e.preventDefault();
      }}
      onDrop={(e) => {
        if (readOnly || !room) return;
        e.preventDefault();
        void take([...e.dataTransfer.files], false);
      }}
    >
      <ul className="journal-captures__list">
        {ids.map((id, i) => (
          <li key={id}>
            <Thumbnail id={id} alt={`${label}, capture ${i + 1}`} onOpen={() => setOpen(i)} />
            {!readOnly && (
              <button
                type="button"
                title="Retirer la capture"
                aria-label={`Retirer la capture ${i + 1}`}
                onClick={() => onChange(ids.filter((x) => x !== id))}
              >
                ×
              </button>
            )}
          </li>
        ))}
        {uploading.map((name) => (
          <li key={name} className="journal-muted">
            {name} ajout…
          </li>
        ))}
      </ul>
      {readOnly && ids.length === 0 && <p>Aucune capture.</p>}
      {!readOnly && room && (
        <p className="journal-captures__drop">
          Colle une capture (Ctrl+V), glisse-la ici, ou{" "}
          <button type="button" className="journal-link" onClick={() => picker.current?.click()}>
            choisis-la
          </button>
          .
          <input
            ref={picker}
            type="file"
            multiple
            hidden
            aria-label={`Choisir des captures pour ${label}`}
            accept="image/png,image/jpeg,image/gif,image/webp"
            onChange={(e) => {
              const files = [...(e.target.files ?? [])];
              e.target.value = "";
              void take(files, false);
            }}
          />
        </p>
      )}
      {problems.length > 0 && (
        <ul className="journal-problems">
          {problems.map((p) => (
            <li key={p}>{p}</li>
          ))}
        </ul>
      )}
      {open !== null && ids[open] && (
        <CaptureDialog
          id={ids[open] as string}
          alt={`${label}, capture ${open + 1}`}
          onClose={() => setOpen(null)}
        />
      )}
    </div>
  );
}
