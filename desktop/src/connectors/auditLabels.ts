export type Tone = "ok" | "neutral" | "warn" | "alert";

const FIXED: Record<string, [string, Tone]> = {
  connected: ["Connexion", "ok"],
  disconnected: ["Déconnexion", "neutral"],
  tools_checked: ["Outils vérifiés", "ok"],
  tools_changed: ["Outils modifiés", "warn"],
  order_sent: ["Ordre envoyé", "neutral"],
  order_acknowledged: ["Ordre reçu", "ok"],
  order_rejected: ["Refusé par l'exchange", "warn"],
  order_unavailable: ["Exchange injoignable", "warn"],
  order_lost: ["Réponse perdue", "warn"],
  close_sent: ["Fermeture envoyée", "neutral"],
  kill_switch: ["Arrêt d'urgence", "alert"],
  resumed: ["Réarmé", "ok"],
  limits_changed: ["Garde-fous modifiés", "neutral"],
  faults_changed: ["Pannes de test", "neutral"],
  locked: ["Verrouillé", "warn"],
  error: ["Erreur", "alert"],
  tool_refused: ["Outil refusé au journal", "alert"],
  history_import: ["Import d'historique", "neutral"],
};

const RECONCILED: Record<string, [string, Tone]> = {
  confirmed: ["Compte relu", "ok"],
  not_placed: ["Non passé", "warn"],
  refused: ["Refusé", "warn"],
  unknown: ["Résultat inconnu", "alert"],
};

/** The journal's label and tone of an event, read from its details where they decide. */
export function eventLabel(event: string, details: Record<string, unknown>): [string, Tone] {
  if (event === "order_refused") {
    const codes = details.codes;
    if (!Array.isArray(codes)) return ["Refusé avant l'envoi", "warn"];
    if (codes.includes("exchange")) return ["Refusé par l'exchange", "warn"];
    if (codes.includes("not_conforming")) return ["Non conforme", "warn"];
    return ["Refusé par les garde-fous", "warn"];
  }
  if (event === "order_reconciled") {
    const status = details.status;
    return (typeof status === "string" && RECONCILED[status]) || ["Compte relu", "neutral"];
  }
  return FIXED[event] ?? [event, "neutral"];
}

export function detailValue(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === null) return "—";
  return JSON.stringify(value);
}
