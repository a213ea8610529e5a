import { buildSettings } from "../foundation/settings";
import { modelName } from "./modelName";

/**
 * Whether the agent reads the user's words on this computer: the engine runs on loopback (local
 * profile) and its model id names the simulation. A local engine that calls a real model still
 * sends the messages out, so the profile alone does not say it.
 */
export function agentIsLocal(model: string | null | undefined, profile = buildSettings.profile) {
  return profile === "local" && typeof model === "string" && model.startsWith("tavro-sim");
}

/** The line under a composer: where the messages and files go to be read. */
export function messagesPrivacyText(
  model: string | null | undefined,
  profile = buildSettings.profile,
) {
  if (agentIsLocal(model, profile)) {
    return `Tes messages et tes fichiers joints restent sur cet ordinateur : l'agent simulé (${model}) les lit ici, rien ne part sur Internet.`;
  }
  return `Tes messages et tes fichiers joints partent chez Anthropic${model ? ` (${modelName(model)})` : ""} pour être lus par l'agent.`;
}

/** The recap's line once every question has its answer. */
export function answersPrivacyText(
  model: string | null | undefined,
  profile = buildSettings.profile,
) {
  return agentIsLocal(model, profile)
    ? "Tes réponses restent sur cet ordinateur, avec ce message et tes fichiers joints : l'agent simulé les lit ici."
    : "Tes réponses partent chez Anthropic, avec ce message et tes fichiers joints.";
}
