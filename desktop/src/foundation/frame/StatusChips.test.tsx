import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Health, HealthState } from "../health";
import { wordingFor } from "../wording";
import { StatusChips } from "./StatusChips";

const ai = {
  provider: "simulated",
  model: "m",
  decisionModel: "d",
  keySource: null,
  keyFile: "engine/.env",
  installed: false,
} as const;
const up = (key: Health["ai"]["key"]): HealthState => ({
  kind: "up",
  health: { network: "testnet", phase: 1, trading: false, ai: { ...ai, key } },
});

describe("StatusChips", () => {
  afterEach(cleanup);
  it.each([
    ["checking", { kind: "checking" } as HealthState, false, ""],
    ["down, remote", { kind: "down" } as HealthState, true, "Serveur injoignable"],
    ["down, local", { kind: "down" } as HealthState, false, "Moteur injoignable"],
    ["key configured", up("configured"), false, ""],
    ["no key, remote", up("missing"), true, "IA indisponible"],
    ["no key, local", up("missing"), false, "IA · aucune clé"],
    ["empty key", up("empty"), false, "IA · clé vide"],
    ["unreadable key", up("unreadable"), false, "IA · fichier de la clé illisible"],
  ])("%s", (_name, health, remote, text) => {
    const { container } = render(
      <StatusChips
        health={health}
        remote={remote}
        wording={wordingFor(remote ? "windows" : "preview", remote)}
      />,
    );
    expect(container.textContent).toBe(text);
  });
});
