import type { Navigate } from "../foundation/frame/navigation";

/** What to do with a validated version: backtest it, or put it live when the engine can run it. */
export function NextSteps({
  strategyId,
  systematic,
  navigate,
}: {
  strategyId: string;
  systematic: boolean;
  navigate: Navigate;
}) {
  return (
    <div className="maker-next">
      <button
        type="button"
        className="kit-button"
        title="Dans Stratégies : le moteur la rejoue sur des années de bougies, sans IA. Une mesure du passé, jamais une promesse."
        onClick={() => navigate("strategies", strategyId, { tab: "backtests" })}
      >
        Lancer un backtest
      </button>
      {systematic ? (
        <button
          type="button"
          className="kit-button"
          title="Dans Stratégies : elle tourne sur un compte fictif à elle ou ton compte démo, sans argent réel."
          onClick={() => navigate("strategies", strategyId, { tab: "live" })}
        >
          La mettre en direct
        </button>
      ) : (
        <p className="maker-quiet">
          Le moteur rejoue la partie chiffrée ; les conditions de jugement attendront le juge IA.
        </p>
      )}
    </div>
  );
}
