import { Icon } from "../../kit/icons";

export function FirstRunPanel({ onStart }: { onStart: () => void }) {
  return (
    <section className="strategies-first" aria-labelledby="strategies-first-title">
      <p className="strategies-eyebrow">Ta première stratégie</p>
      <h2 id="strategies-first-title">Décris-la, backteste-la, lance-la en direct.</h2>
      <ol className="strategies-first__steps">
        <li>Décris-la à l'agent, ou pars d'un modèle, dans Rododizud Azaze.</li>
        <li>Backteste-la sur des années, sans IA : une mesure du passé.</li>
        <li>Lance-la en direct sur un compte fictif ou ton compte démo, sans argent réel.</li>
      </ol>
      <button type="button" className="kit-button kit-button--primary" onClick={onStart}>
        <Icon name="plus" /> Nouvelle stratégie
      </button>
    </section>
  );
}
