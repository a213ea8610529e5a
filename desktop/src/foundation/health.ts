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
  /** The engine's data folder, from the optional `app` object; absent when it does not say. */
  readonly dataDir?: string;
}

export type HealthState =
  | { readonly kind: "checking" }
  | { readonly kind: "up"; readonly health: Health }
  | { readonly kind: "down" };

const DEFAULT_KEY_FILE = "engine/.env";

const KEY_STATES: readonly KeyState[] = ["configured", "missing", "empty", "unreadable"];
const KEY_SOURCES: readonly KeySource[] = ["environment", "file"];

function decodeAi(ai: unknown, app: unknown): HealthAi {
  const installed = app !== null && app !== undefined;
  const provider = text(field(ai, "provider"));
  const model = text(field(ai, "model"));
  const decisionModel = text(field(ai, "decisionModel"));
  const key = oneOf(field(ai, "key"), KEY_STATES, "état de la clé de l'IA inconnu");
  const source = field(ai, "keySource");
  const keySource =
    source === null ? null : oneOf(source, KEY_SOURCES, "origine de la clé inconnue");
  const keyFile = installed ? text(field(app, "keyFile")) : DEFAULT_KEY_FILE;
  return { provider, model, decisionModel, key, keySource, keyFile, installed };
}

export function decodeHealth(answer: unknown): Health {
  const networkName = network(field(answer, "network"));
  const phase = number(field(answer, "phase"));
  const trading = flag(field(answer, "trading"));
  // `app` is optional: present only when the service runs from an installed copy.
  const app = isPlainObject(answer) && Object.hasOwn(answer, "app") ? answer.app : null;
  const ai = decodeAi(field(answer, "ai"), app);
  const dataDir = isPlainObject(app) && Object.hasOwn(app, "dataDir") ? text(app.dataDir) : null;
  return {
    network: networkName,
    phase,
    trading,
    ai,
    ...(dataDir === null ? {} : { dataDir }),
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
