import { type ClipboardEvent, type ReactNode, type RefObject, useLayoutEffect } from "react";
import { Icon } from "../kit/icons";
import { pastedNames } from "./captureName";
import { MAX_MESSAGE_CHARS, MESSAGE_LIMIT_TEXT } from "./makerLimits";

export interface NamedFile {
  readonly file: File;
  readonly name: string;
}

const MAX_LINES = 10;

/** Files on the clipboard with no plain text: pictures get a capture name. */
export function pastedFiles(event: ClipboardEvent): NamedFile[] | null {
  const data = event.clipboardData;
  if (data.getData("text/plain") !== "") return null;
  const files = Array.from(data.files);
  if (files.length === 0) return null;
  const names = pastedNames(files, new Date());
  return files.map((file, index) => ({ file, name: names[index] ?? file.name }));
}

type Props = {
  value: string;
  onChange: (value: string) => void;
  onSend: () => void;
  onFiles: (files: NamedFile[]) => void;
  label: string;
  placeholder: string;
  textRef: RefObject<HTMLTextAreaElement | null>;
  /** The chips, attach button and what else sits under the text. */
  tools: ReactNode;
  sendLabel?: string;
  canSend: boolean;
  busy?: boolean;
  hint?: boolean;
};

/** The message field: Enter sends, Shift+Enter breaks the line; grows up to ten lines. */
export function Composer({
  value,
  onChange,
  onSend,
  onFiles,
  label,
  placeholder,
  textRef,
  tools,
  sendLabel = "Envoyer",
  canSend,
  busy = false,
  hint = true,
}: Props) {
  // biome-ignore lint/correctness/useExhaustiveDependencies: the height follows the text
  useLayoutEffect(() => {
    const area = textRef.current;
    if (!area) return;
    area.style.height = "auto";
    const line = Number.parseFloat(getComputedStyle(area).lineHeight) || 22;
    area.style.height = `${Math.min(area.scrollHeight, line * MAX_LINES + 16)}px`;
  }, [value, textRef]);

  return (
    <div className="maker-composer">
      <textarea
        ref={textRef}
        className="maker-composer__text"
        aria-label={label}
        placeholder={placeholder}
        value={value}
        maxLength={MAX_MESSAGE_CHARS}
        rows={2}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            if (canSend && !busy) onSend();
          }
        }}
        onPaste={(event) => {
          const files = pastedFiles(event);
          if (files === null) return;
          event.preventDefault();
          onFiles(files);
        }}
      />
      {value.length >= MAX_MESSAGE_CHARS ? (
        <p className="maker-composer__limit">{MESSAGE_LIMIT_TEXT}</p>
      ) : null}
      <div className="maker-composer__foot">
        <div className="maker-composer__tools">{tools}</div>
        {hint ? (
          <span className="maker-composer__hint">
            Entrée pour envoyer · Maj+Entrée pour aller à la ligne
          </span>
        ) : null}
        <button
          type="button"
          className="kit-button kit-button--primary maker-composer__send"
          aria-disabled={!canSend || busy}
          onClick={() => {
            if (canSend && !busy) onSend();
          }}
        >
          <Icon name="send" size={16} />
          {sendLabel}
        </button>
      </div>
    </div>
  );
}

export function FileChip({
  name,
  detail,
  onRemove,
}: {
  name: string;
  detail: string;
  onRemove?: () => void;
}) {
  return (
    <span className="maker-chip">
      <Icon name="file" size={14} />
      <span className="maker-chip__name">{name}</span>
      <span className="maker-chip__detail">{detail}</span>
      {onRemove ? (
        <button
          type="button"
          className="maker-chip__remove"
          aria-label={`Retirer ${name} du message`}
          onClick={onRemove}
        >
          <Icon name="x" size={12} />
        </button>
      ) : null}
    </span>
  );
}

export function DropLayer({ title, hint }: { title: string; hint: string }) {
  return (
    <div className="maker-drop" aria-hidden="true">
      <Icon name="download" size={28} />
      <p className="maker-drop__title">{title}</p>
      <p className="maker-drop__hint">{hint}</p>
    </div>
  );
}
