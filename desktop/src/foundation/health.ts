import type { ApiClient } from "./apiClient";
import { field, flag, isPlainObject, type Network, network, number, oneOf, text } from "./readers";

export type KeyState = "configured" | "missing" | "empty" | "unreadable";
export type KeySource = "environment" | "file";

export interface HealthAi {
  readonly provider: string;
  readonly model: string;
  /** The model used for decisions. */
  readonly decisionModel: string;
  readonly key: KeyState;
  readonly keySource: KeySource | null;
  readonly keyFile: string;
  /** The service runs from an installed copy (the answer has an `app` object). */
  readonly installed: boolean;
}

export interface Health {
  readonly network: Network;
  readonly phase: number;
  /** Whether orders can be placed. */
  readonly trading: boolean;
  readonly ai: HealthAi;
}

export type HealthState =
  | { readonly kind: "checking" }
  | { readonly kind: "up"; readonly health: Health }
  | { readonly kind: "down" };

const DEFAULT_KEY_FILE = "engine/.env";

export function decodeHealth(answer: unknown): Health {
  const ai = field(answer, "ai");
  const app = isPlainObject(answer) && Object.hasOwn(answer, "app") ? answer.app : null;
  const installed = app !== null && app !== undefined;
  const keySource = field(ai, "keySource");
  return {
    network: network(field(answer, "network")),
    phase: number(field(answer, "phase")),
    trading: flag(field(answer, "trading")),
    ai: {
      provider: text(field(ai, "provider")),
      model: text(field(ai, "model")),
      decisionModel: text(field(ai, "decisionModel")),
      key: oneOf(
        field(ai, "key"),
        ["configured", "missing", "empty", "unreadable"],
        "état de la clé de l'IA inconnu",
      ),
      keySource:
        keySource === null
          ? null
          : oneOf(keySource, ["environment", "file"], "origine de la clé inconnue"),
      keyFile: installed ? text(field(app, "keyFile")) : DEFAULT_KEY_FILE,
      installed,
    },
  };
}

export async function readHealth(client: ApiClient, signal?: AbortSignal): Promise<Health> {
  return decodeHealth(await client.getJson("/api/health", signal));
}

/** What to do about the AI key, as a tooltip; empty when the key is usable. */
export function keyAdvice(ai: HealthAi, remote: boolean): string {
  if (ai.key === "configured") return "";
  if (remote) {
    return "Le serveur de Tavro n'a pas de clé Claude utilisable pour l'instant : l'IA attend qu'elle y soit remise, et le reste de Tavro continue.";
  }
  switch (ai.key) {
    case "missing":
      return ai.installed
        ? `Ouvre ${ai.keyFile} avec le Bloc-notes, puis colle ta clé après ANTHROPIC_API_KEY=.`
        : "Copie engine/.env.example en engine/.env, puis colle ta clé après ANTHROPIC_API_KEY=.";
    case "empty":
      return `${ai.keyFile} existe, mais ANTHROPIC_API_KEY est vide : colle ta clé juste après le signe égal.`;
    case "unreadable":
      return `Le moteur ne peut pas lire ${ai.keyFile} : enregistre-le en UTF-8.`;
  }
}
