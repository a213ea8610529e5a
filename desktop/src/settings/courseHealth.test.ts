import { describe, expect, it } from "vitest";
import { ApiClient } from "../foundation/apiClient";
import { buildRoutingContext } from "../foundation/routing";
import { readCourseHealth } from "./courseHealth";
import { currentSection } from "./sectionIndex";

const routing = buildRoutingContext({
  pageOrigin: "http://tavro.localhost",
  inApplication: true,
  nativeBuild: true,
  apiOriginSetting: "https://api.tavro.example",
  copyOriginSetting: "",
});

function answering(status: number, body: unknown): ApiClient {
  const fetch = (async () =>
    new Response(JSON.stringify(body), {
      status,
      headers: { "Content-Type": "application/json" },
    })) as typeof globalThis.fetch;
  return new ApiClient({ routing, silentText: "silence", fetch });
}

describe("course service health", () => {
  it.each([
    [200, { status: "ok" }, "up"],
    [503, { error: "Indisponible" }, "down"],
    [502, { error: "Passerelle" }, "down"],
    [404, { error: "Introuvable" }, "wrong"],
    [200, { status: "degraded" }, "wrong"],
  ])("answer %s %o reads %s", async (status, body, kind) => {
    expect((await readCourseHealth(answering(status, body)))?.kind).toBe(kind);
  });

  it("gives the reason for an answer without the ok status, and the message of another failure", async () => {
    expect(await readCourseHealth(answering(200, {}))).toEqual({
      kind: "wrong",
      text: "Réponse inattendue du moteur : état du service inconnu.",
    });
    const wrong = await readCourseHealth(answering(404, { error: "Route inconnue." }));
    expect(wrong).toEqual({ kind: "wrong", text: "Route inconnue." });
  });

  it("is down when the service cannot be reached, and says nothing when cancelled", async () => {
    const unreachable = new ApiClient({
      routing,
      silentText: "silence",
      fetch: (async () => {
        throw new TypeError("Failed to fetch");
      }) as typeof globalThis.fetch,
    });
    expect(await readCourseHealth(unreachable)).toEqual({ kind: "down" });
    const controller = new AbortController();
    controller.abort();
    expect(await readCourseHealth(answering(200, { status: "ok" }), controller.signal)).toBeNull();
  });
});

describe("current section of the index", () => {
  const view = { top: 100, height: 600, scrollTop: 0, scrollHeight: 3000 };
  it.each([
    [[100, 700, 1300], view, 0],
    [[-400, 250, 900], { ...view, scrollTop: 500 }, 1],
    [[-900, -300, 299], { ...view, scrollTop: 1000 }, 2],
    [[-900, -300, 301], { ...view, scrollTop: 1000 }, 1],
    // At the very bottom the last section is current even when its top is low on the screen.
    [[-2000, -900, 650], { ...view, scrollTop: 2399 }, 2],
  ])("tops %o in %o give section %s", (tops, at, index) => {
    expect(currentSection(tops, at)).toBe(index);
  });
});
