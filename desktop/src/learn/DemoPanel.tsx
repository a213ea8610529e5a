import { useState } from "react";
import { errorText } from "../foundation/errorText";
import { setAuthorPreview } from "./courseCalls";
import { courseClient, serviceIsLocal } from "./courseContext";

/** "Aperçu auteur", only when the service runs on this computer; the engine refuses a non-author. */
export function DemoPanel({ on, onChanged }: { on: boolean; onChanged: () => void }) {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  if (!serviceIsLocal) return null;
  const toggle = async () => {
    setBusy(true);
    setError(null);
    try {
      await setAuthorPreview(courseClient, !on);
      onChanged();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="cr-demo" aria-label="Démonstration · phase 1">
      <p className="cr-eyebrow">Démonstration · phase 1</p>
      <label title="Montre aussi les leçons en brouillon, et leur validation.">
        <input
          type="checkbox"
          role="switch"
          aria-checked={on}
          checked={on}
          disabled={busy}
          onChange={toggle}
        />{" "}
        Aperçu auteur
      </label>
      {error !== null && (
        <p className="cr-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
