import { describe, expect, it } from "vitest";
import type { Health } from "../health";
import { wordingFor } from "../wording";
import { versionDetail } from "./versionText";

const health: Health = {
  network: "testnet",
  phase: 1,
  trading: false,
  ai: {
    provider: "simulated",
    model: "tavro-sim-assistant",
    decisionModel: "tavro-sim-decisions",
    key: "configured",
    keySource: "environment",
    keyFile: "engine/.env",
    installed: false,
  },
};

describe("versionDetail", () => {
  it.each([
    [{ kind: "checking" } as const, true, "Version 0.1.20. Connexion au serveur…"],
    [{ kind: "checking" } as const, false, "Version 0.1.20. Connexion au moteur…"],
    [{ kind: "down" } as const, true, "Version 0.1.20. Le serveur de Tavro ne répond pas."],
    [
      { kind: "up", health } as const,
      false,
      "Version 0.1.20. Moteur : testnet, aucun ordre en phase 1. IA : clé Claude lue dans la variable d'environnement ANTHROPIC_API_KEY, par le moteur seul ; assistant tavro-sim-assistant, décisions tavro-sim-decisions.",
    ],
    [
      { kind: "up", health: { ...health, trading: true } } as const,
      true,
      "Version 0.1.20. Moteur : testnet, ordres possibles. IA : la clé Claude de Tavro, lue sur son serveur par le moteur seul ; assistant tavro-sim-assistant, décisions tavro-sim-decisions.",
    ],
  ])("%o remote %s", (state, remote, text) => {
    expect(
      versionDetail("0.1.20", state, remote, wordingFor(remote ? "windows" : "preview", remote)),
    ).toBe(text);
  });
});
