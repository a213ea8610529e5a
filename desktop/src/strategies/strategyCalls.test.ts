import { describe, expect, it, vi } from "vitest";
import { blockingTexts } from "../maker";
import {
  deleteStrategy,
  readStrategyVersion,
  restoreStrategy,
  strategyFilePath,
} from "./strategyCalls";
import { detailJson } from "./strategyFixtures";

function client(answer: unknown) {
  return {
    getJson: vi.fn(async () => answer),
    sendJson: vi.fn(async () => answer),
    uploadFile: vi.fn(async () => answer),
    readBlob: vi.fn(async () => new Blob()),
  };
}

describe("strategy calls", () => {
  it("puts every id from data in its own encoded segment", async () => {
    const fake = client(detailJson());
    await readStrategyVersion(fake, "../trash", 2);
    expect(fake.getJson).toHaveBeenCalledWith(
      "/api/rules/strategies/..%2Ftrash/versions/2",
      undefined,
    );
    expect(strategyFilePath("st_1", "fi_1?x#y")).toBe(
      "/api/rules/strategies/st_1/files/fi_1%3Fx%23y",
    );
    const sent = client({});
    await restoreStrategy(sent, "a/b");
    expect(sent.sendJson).toHaveBeenCalledWith("POST", "/api/rules/trash/a%2Fb/restore", {});
  });

  it("reads the trashed record of a deletion", async () => {
    const trashed = { strategyId: "st_1", name: "n", deletedAt: 1, purgeAt: 2, versionCount: 1 };
    await expect(deleteStrategy(client({ deleted: trashed }), "st_1")).resolves.toEqual(trashed);
  });

  it("keeps only the text items of a refused validation", () => {
    expect(blockingTexts({ blocking: ["P1 attend la réponse du trader…", 3, null] })).toEqual([
      "P1 attend la réponse du trader…",
    ]);
    expect(blockingTexts({ error: "x" })).toEqual([]);
  });
});
