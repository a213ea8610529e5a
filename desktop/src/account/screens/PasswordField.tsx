import { useState } from "react";

type Props = {
  id: string;
  value: string;
  onChange: (value: string) => void;
  autoComplete: "current-password" | "new-password";
};

export function PasswordField({ id, value, onChange, autoComplete }: Props) {
  const [shown, setShown] = useState(false);
  return (
    <div className="account-password">
      <input
        id={id}
        className="account-input"
        type={shown ? "text" : "password"}
        value={value}
        maxLength={72}
        autoComplete={autoComplete}
        onChange={(event) => onChange(event.target.value)}
      />
      <button
        type="button"
        className="account-password__toggle"
        aria-label={shown ? "Masquer le mot de passe" : "Afficher le mot de passe"}
        aria-pressed={shown}
        onClick={() => setShown((was) => !was)}
      >
        {shown ? "Masquer" : "Afficher"}
      </button>
    </div>
  );
}
