export const DEFAULT_CAPITAL = 10000;
export const MIN_CAPITAL = 100;
export const MAX_CAPITAL = 100_000_000;
export const CAPITAL_STEP = 1000;
export const DEFAULT_VERIFICATION_PCT = 33;
export const VERIFICATION_CHOICES: readonly number[] = [0, 20, 33, 50];
export const POLL_INTERVAL_MS = 1500;
export const TRADES_PER_PAGE = 50;
export const ENGINE_ALONE = "Moteur seul, sans IA : aucun appel payant.";
/** The engine's phases, in order, as its progress texts name them. */
export const PHASES = ["Lecture de l'historique", "Rejeu de la stratégie"] as const;
