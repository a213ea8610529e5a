import { useState } from "react";
import { errorText } from "../foundation/errorText";
import type { JournalOverview } from "./journalRecords";

const TYPE_WORDS: Record<string, string> = {
  text: "texte court",
  longtext: "texte long",
  number: "nombre",
  price: "prix",
  percent: "pourcentage",
  datetime: "date et heure",
  choice: "choix unique",
  multichoice: "choix multiple",
  boolean: "oui / non",
  rating: "note de 1 à 5",
  image: "image",
  strategy: "lien vers une stratégie",
  computed: "champ calculé",
};

/** The first screen of an empty journal: which starter templates to begin with. */
export function StarterChoice({
  overview,
  onCreate,
}: {
  overview: JournalOverview;
  onCreate: (ids: string[]) => Promise<void>;
}) {
  const [chosen, setChosen] = useState<Set<string>>(new Set(["trade", "weekly_review"]));
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ids = overview.starters.map((s) => s.id).filter((id) => chosen.has(id));
  return (
    <section className="journal-starters">
      <p className="journal-eyebrow">Journal</p>
      <h2>Comment veux-tu tenir ton journal ?</h2>
      <p>
        Dis-moi ce que tu trades et ce que tu veux suivre. Pars d'un modèle ci-dessous, tous
        modifiables, ou crée le tien : tu choisis tes champs, tes catégories, et tu peux tout
        changer en cours de route sans perdre tes entrées.
      </p>
      <h3>Modèles de départ</h3>
      <div className="journal-starters__list">
        {overview.starters.map((s) => (
          <label key={s.id} className="journal-starter">
            <input
              type="checkbox"
              checked={chosen.has(s.id)}
              onChange={() => {
                const next = new Set(chosen);
                if (next.has(s.id)) next.delete(s.id);
                else next.add(s.id);
                setChosen(next);
              }}
            />
            <strong>{s.name}</strong>
            <span>{s.description}</span>
            <ul>
              {s.fields.map((f) => (
                <li key={f.label}>
                  {f.label} ·{" "}
                  {f.category ? `catégorie « ${f.category} », vide` : TYPE_WORDS[f.type]}
                </li>
              ))}
            </ul>
          </label>
        ))}
      </div>
      <button
        type="button"
        disabled={running || ids.length === 0}
        onClick={async () => {
          setRunning(true);
          setError(null);
          try {
            await onCreate(ids);
          } catch (e) {
            setError(errorText(e));
          } finally {
            setRunning(false);
          }
        }}
      >
        Créer mon journal
      </button>
      {error && <p role="alert">{error}</p>}
    </section>
  );
}
