import type { HealthState } from "../health";
import { keyAdvice } from "../health";
import type { Wording } from "../wording";

export function versionLabel(version: string): string {
  return `Version ${version}`;
}

/** The version detail of the account menu's tooltip, from the service's health. */
export function versionDetail(
  version: string,
  health: HealthState,
  remote: boolean,
  wording: Wording,
): string {
  const label = versionLabel(version);
  if (health.kind === "checking")
    return `${label}. ${remote ? "Connexion au serveur…" : "Connexion au moteur…"}`;
  if (health.kind === "down") return `${label}. ${wording.silent}`;
  const { network, trading, ai } = health.health;
  const orders = trading ? "ordres possibles" : "aucun ordre en phase 1";
  let key: string;
  if (ai.key === "configured") {
    const place =
      ai.keySource === "environment" ? "la variable d'environnement ANTHROPIC_API_KEY" : ai.keyFile;
    const phrase = remote
      ? "IA : la clé Claude de Tavro, lue sur son serveur par le moteur seul"
      : `IA : clé Claude lue dans ${place}, par le moteur seul`;
    key = `${phrase} ; assistant ${ai.model}, décisions ${ai.decisionModel}.`;
  } else {
    key = `IA : ${keyAdvice(ai, remote)}`;
  }
  return `${label}. Moteur : ${network}, ${orders}. ${key}`;
}
