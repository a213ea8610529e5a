import { type Ref, useRef } from "react";
import { codeLength, desktopCode, phoneCode } from "../signInCode";

type Props = {
  id: string;
  ref: Ref<HTMLInputElement>;
  phone: boolean;
  value: string;
  onChange: (code: string) => void;
};

export function CodeField({ id, ref, phone, value, onChange }: Props) {
  const pasting = useRef(false);
  if (!phone) {
    return (
      <input
        id={id}
        ref={ref}
        className="account-input account-input--code"
        inputMode="numeric"
        autoComplete="one-time-code"
        placeholder="000000"
        value={value}
        onChange={(event) => onChange(desktopCode(event.target.value))}
      />
    );
  }
  // Six boxes drawn over one numeric field, so autofill and the "go" key behave as in any field.
  return (
    <div className="account-code-boxes">
      <input
        id={id}
        ref={ref}
        className="account-code-boxes__field"
        inputMode="numeric"
        enterKeyHint="go"
        autoComplete="one-time-code"
        value={value}
        onPaste={() => {
          pasting.current = true;
        }}
        onChange={(event) => {
          const pasted = pasting.current;
          pasting.current = false;
          onChange(phoneCode(value, event.target.value, pasted));
        }}
      />
      <div className="account-code-boxes__row" aria-hidden="true">
        {Array.from({ length: codeLength }, (_, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: the boxes are fixed places
          <span key={index} className={index === value.length ? "is-next" : undefined}>
            {value[index] ?? ""}
          </span>
        ))}
      </div>
    </div>
  );
}
