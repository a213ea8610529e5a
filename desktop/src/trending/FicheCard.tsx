import { useTypingReveal } from "../kit/typingReveal";
import { cost, dateTimeText, modelName } from "./traderFormats";
import type { TraderFiche } from "./traderRecords";

/**
 * The parts of a fiche cut to the first `shown` characters, in reading order: the sentences of
 * "data", then of "vigilance", then the reliability sentence. A part not reached yet is empty.
 */
export function revealedParts(parts: readonly string[], shown: number): string[] {
  let left = shown;
  return parts.map((p) => {
    const cut = p.slice(0, Math.max(0, left));
    left -= p.length;
    return cut;
  });
}

/** The agent's fiche; one written while the sheet is open types itself in once. */
export function FicheCard({ fiche, typed }: { fiche: TraderFiche; typed: boolean }) {
  const parts = [...fiche.data, ...fiche.vigilance, fiche.reliability];
  const whole = parts.join("");
  const count = useTypingReveal(typed ? whole : "");
  const cut = typed ? revealedParts(parts, count) : parts;
  const done = !typed || count >= whole.length;
  const line = (text: string, i: number) => (
    // Screen readers read the whole sentence at once; the eye sees it typed.
    <>
      <span aria-hidden={typed ? true : undefined}>{cut[i]}</span>
      {typed ? <span className="visually-hidden">{text}</span> : null}
    </>
  );
  const dataCount = fiche.data.length;
  return (
    <div>
      <h4>Ce que montrent les données</h4>
      <ul>
        {fiche.data.map((s, i) => (
          <li key={`d-${s}`}>{line(s, i)}</li>
        ))}
      </ul>
      <h4>Points de vigilance</h4>
      <ul>
        {fiche.vigilance.map((s, i) => (
          <li key={`v-${s}`}>{line(s, dataCount + i)}</li>
        ))}
      </ul>
      <h4>Fiabilité de l'analyse</h4>
      <p>{line(fiche.reliability, parts.length - 1)}</p>
      {done && fiche.stale ? (
        <p>
          Rédigée avant la dernière analyse de ce trader : certains chiffres ci-dessus ont pu
          changer depuis.
        </p>
      ) : null}
      {done ? (
        <p>
          Rédigée par {modelName(fiche.model)} le {dateTimeText(fiche.generatedAt)} à partir des
          chiffres ci-dessus · coût {cost(fiche.costUsd)}
        </p>
      ) : null}
    </div>
  );
}
