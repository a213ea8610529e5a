import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./apiError";
import { decodeHealth, type Health, type HealthAi, type HealthState, keyAdvice } from "./health";
import { HEALTH_POLL_MS, startHealthPoll } from "./healthPoll";

const answer = {
  network: "testnet",
  phase: 2,
  trading: true,
  ai: {
    provider: "simulation",
    model: "tavro-sim-assistant",
    decisionModel: "tavro-sim-decisions",
    key: "configured",
    keySource: "file",
  },
};

describe("health record", () => {
  it("reads an answer without app as not installed, with the default key file", () => {
    expect(decodeHealth(answer)).toEqual({
      network: "testnet",
      phase: 2,
      trading: true,
      ai: { ...answer.ai, keyFile: "engine/.env", installed: false },
    });
  });

  it.each([
    [{ app: null }, "engine/.env", false],
    [{ app: { keyFile: "C:\\Tavro\\engine\\.env" } }, "C:\\Tavro\\engine\\.env", true],
  ])("app %o gives key file %s", (extra, keyFile, installed) => {
    expect(decodeHealth({ ...answer, ...extra }).ai).toMatchObject({ keyFile, installed });
  });

  it.each([
    [{ ...answer, network: "devnet" }, "réseau inconnu"],
    [{ ...answer, phase: "2" }, "nombre attendu"],
    [{ ...answer, trading: 1 }, "booléen attendu"],
    [{ ...answer, ai: [] }, "champ « provider » manquant"],
    [{ ...answer, ai: { ...answer.ai, key: "stolen" } }, "état de la clé de l'IA inconnu"],
    [{ ...answer, ai: { ...answer.ai, keySource: "vault" } }, "origine de la clé inconnue"],
    [{ ...answer, ai: { ...answer.ai, keySource: undefined } }, "champ « keySource » manquant"],
    [{ ...answer, app: {} }, "champ « keyFile » manquant"],
  ])("rejects %o", (value, reason) => {
    expect(() => decodeHealth(JSON.parse(JSON.stringify(value)))).toThrow(
      `Réponse inattendue du moteur : ${reason}.`,
    );
  });
});

describe("keyAdvice", () => {
  const ai = (key: HealthAi["key"], installed: boolean): HealthAi => ({
    provider: "p",
    model: "m",
    decisionModel: "d",
    key,
    keySource: null,
    keyFile: installed ? "C:\\Tavro\\.env" : "engine/.env",
    installed,
  });

  it.each([
    [ai("configured", true), false, ""],
    [ai("configured", true), true, ""],
    [
      ai("missing", false),
      true,
      "Le serveur de Tavro n'a pas de clé Claude utilisable pour l'instant : l'IA attend qu'elle y soit remise, et le reste de Tavro continue.",
    ],
    [
      ai("missing", true),
      false,
      "Ouvre C:\\Tavro\\.env avec le Bloc-notes, puis colle ta clé après ANTHROPIC_API_KEY=.",
    ],
    [
      ai("missing", false),
      false,
      "Copie engine/.env.example en engine/.env, puis colle ta clé après ANTHROPIC_API_KEY=.",
    ],
    [
      ai("empty", false),
      false,
      "engine/.env existe, mais ANTHROPIC_API_KEY est vide : colle ta clé juste après le signe égal.",
    ],
    [
      ai("unreadable", true),
      false,
      "Le moteur ne peut pas lire C:\\Tavro\\.env : enregistre-le en UTF-8.",
    ],
  ])("%o remote %s", (value, remote, expected) => {
    expect(keyAdvice(value, remote)).toBe(expected);
  });
});

describe("health poll", () => {
  const health = decodeHealth(answer);
  let visibility: DocumentVisibilityState;

  beforeEach(() => {
    vi.useFakeTimers();
    visibility = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function setVisibility(next: DocumentVisibilityState) {
    visibility = next;
    document.dispatchEvent(new Event("visibilitychange"));
  }

  function poll(read: (signal: AbortSignal) => Promise<Health>) {
    const states: HealthState["kind"][] = [];
    const stop = startHealthPoll({ read, onState: (state) => states.push(state.kind) });
    return { states, stop };
  }

  it("reads at once, then every interval, only while visible, and at once on becoming visible", async () => {
    const read = vi.fn(async () => health);
    const { states, stop } = poll(read);
    await vi.advanceTimersByTimeAsync(0);
    expect(states).toEqual(["checking", "up"]);
    await vi.advanceTimersByTimeAsync(HEALTH_POLL_MS);
    expect(read).toHaveBeenCalledTimes(2);

    setVisibility("hidden");
    await vi.advanceTimersByTimeAsync(3 * HEALTH_POLL_MS);
    expect(read).toHaveBeenCalledTimes(2);

    setVisibility("visible");
    expect(read).toHaveBeenCalledTimes(3);
    stop();
  });

  it("goes down on a failure and up again on the next answer", async () => {
    const read = vi
      .fn<(signal: AbortSignal) => Promise<Health>>()
      .mockRejectedValueOnce(new ApiError("Le serveur de Tavro ne répond pas.", null))
      .mockResolvedValue(health);
    const { states, stop } = poll(read);
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(HEALTH_POLL_MS);
    expect(states).toEqual(["checking", "down", "up"]);
    stop();
  });

  it("cancels the read in flight when its owner goes away, without reporting it", async () => {
    let signal: AbortSignal | undefined;
    const read = vi.fn(
      (given: AbortSignal) =>
        new Promise<Health>((_resolve, reject) => {
          signal = given;
          given.addEventListener("abort", () => reject(new DOMException("", "AbortError")));
        }),
    );
    const { states, stop } = poll(read);
    stop();
    await vi.advanceTimersByTimeAsync(3 * HEALTH_POLL_MS);
    expect(signal?.aborted).toBe(true);
    expect(read).toHaveBeenCalledTimes(1);
    expect(states).toEqual(["checking"]);
    setVisibility("visible");
    expect(read).toHaveBeenCalledTimes(1);
  });

  it("counts a read still unanswered after a whole interval as down", async () => {
    const read = vi.fn(() => new Promise<Health>(() => {}));
    const { states, stop } = poll(read);
    await vi.advanceTimersByTimeAsync(HEALTH_POLL_MS);
    expect(states).toEqual(["checking", "down"]);
    expect(read).toHaveBeenCalledTimes(2);
    stop();
  });
});
