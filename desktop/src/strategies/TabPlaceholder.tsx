import type { StrategyTab } from "./strategyTabs";

const coming: Partial<Record<StrategyTab, { title: string; text: string }>> = {
  live: {
    title: "Le direct arrive bientôt",
    text: "Lancer une version sur un compte fictif ou ton compte démo, sans argent réel, viendra dans une prochaine version de Tavro.",
  },
  backtests: {
    title: "Les backtests arrivent bientôt",
    text: "Rejouer une version sur des années de bougies, sans IA, viendra dans une prochaine version de Tavro.",
  },
};

/** A tab whose part of Tavro is not built yet says so plainly. */
export function TabPlaceholder({ tab }: { tab: StrategyTab }) {
  const entry = coming[tab];
  if (!entry) return null;
  return (
    <section className="strategy-placeholder">
      <p className="strategies-eyebrow">Pas encore dans cette version</p>
      <h2>{entry.title}</h2>
      <p>{entry.text}</p>
    </section>
  );
}
