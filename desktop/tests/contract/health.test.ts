import { describe, expect, it } from "vitest";
import { keyAdvice, readHealth } from "../../src/foundation/health";
import { engineOrigin, shellClient } from "./engine";

describe("the engine's health", () => {
  it("decodes with the interface's own reader", async () => {
    const client = shellClient();
    expect(client.routing.apiOrigin).toBe(new URL(engineOrigin).origin);
    const health = await readHealth(client);
    expect(["mainnet", "testnet"]).toContain(health.network);
    expect(Number.isFinite(health.phase)).toBe(true);
    expect(health.ai.provider).not.toBe("");
    expect(health.ai.model).not.toBe("");
    expect(health.ai.decisionModel).not.toBe("");
    if (health.ai.installed) expect(health.ai.keyFile).not.toBe("");
    // Advice is empty exactly when the key is usable.
    expect(keyAdvice(health.ai, true) === "").toBe(health.ai.key === "configured");
  });

  it("answers a cancelled read with an abort, not a failure", async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(readHealth(shellClient(), controller.signal)).rejects.toMatchObject({
      name: "AbortError",
    });
  });
});
