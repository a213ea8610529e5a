import { describe, expect, it, vi } from "vitest";
import { chartPath, launchGhost, readGhost } from "./ghostCalls";
import { runJson, settingsJson } from "./ghostFixtures";
import { readSettings } from "./ghostRecords";

describe("the ghost calls", () => {
  it("encode the chart's coin, so '&', '+' and spaces never break the query", () => {
    expect(chartPath("0123456789ab", "A&B+C D")).toBe(
      "/api/copy/ghost/runs/0123456789ab/chart?coin=A%26B%2BC%20D",
    );
    expect(chartPath("0123456789ab", "xyz:GOLD")).toBe(
      "/api/copy/ghost/runs/0123456789ab/chart?coin=xyz%3AGOLD",
    );
  });

  it("fail before any request on an invalid address or run id", async () => {
    const client = { getJson: vi.fn(), sendJson: vi.fn() };
    await expect(
      launchGhost(client, `0x${"1".repeat(39)}`, readSettings(settingsJson)),
    ).rejects.toThrow("Adresse de wallet invalide.");
    await expect(readGhost(client, "0123456789AB")).rejects.toThrow(
      "Identifiant de backtest fantôme invalide.",
    );
    expect(client.getJson).not.toHaveBeenCalled();
    expect(client.sendJson).not.toHaveBeenCalled();
  });

  it("send the address lower-cased with every settings field", async () => {
    const client = { getJson: vi.fn(), sendJson: vi.fn().mockResolvedValue({ run: runJson() }) };
    await launchGhost(
      client,
      "0x00112233445566778899AABBCCDDEEFF00112233",
      readSettings(settingsJson),
    );
    expect(client.sendJson).toHaveBeenCalledWith(
      "POST",
      "/api/copy/ghost/runs",
      { address: "0x00112233445566778899aabbccddeeff00112233", ...settingsJson },
      undefined,
    );
  });
});
