import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/apiError";
import {
  CourseRateLimited,
  CourseUnreachable,
  courseHealth,
  loadCourse,
  loadLesson,
  validateLesson,
} from "./courseCalls";
import { lessonJson } from "./courseFixtures";

function client(answer: () => Promise<unknown>) {
  return { getJson: vi.fn(answer), sendJson: vi.fn(answer) };
}

describe("the course calls", () => {
  it.each(["3", "03-12", "../01", ""])("never requests a lesson path for the id %j", async (id) => {
    const fake = client(async () => lessonJson());
    await expect(loadLesson(fake, id)).rejects.toThrow(`Identifiant de leçon invalide : ${id}.`);
    expect(fake.getJson).not.toHaveBeenCalled();
  });

  it("refuses a bad digest before sending a validation", async () => {
    const fake = client(async () => ({ id: "01", status: "published" }));
    await expect(validateLesson(fake, "01", "L'auteur", "A".repeat(64))).rejects.toThrow(
      "Empreinte de leçon invalide.",
    );
    expect(fake.sendJson).not.toHaveBeenCalled();
  });

  it.each([
    [{ retryAfter: 2.2 }, 3],
    [{ retryAfter: 0 }, 60],
    [{}, 60],
    [{ retryAfter: "5" }, 60],
  ])("waits after a 429 with %j: %i s", async (body, seconds) => {
    const fake = client(async () => {
      throw new ApiError("Trop de leçons.", 429, body);
    });
    const error = await loadLesson(fake, "01").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CourseRateLimited);
    expect((error as CourseRateLimited).retryAfter).toBe(seconds);
    expect((error as CourseRateLimited).message).toBe("Trop de leçons.");
  });

  it.each([null, 502, 503, 504])("tells an unreachable service for status %s", async (status) => {
    const fake = client(async () => {
      throw new ApiError("x", status);
    });
    const error = await loadCourse(fake).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CourseUnreachable);
    expect((error as ApiError).message).toBe("Le service du cours ne répond pas.");
    expect((error as ApiError).status).toBe(status);
  });

  it("keeps a bad answer a decoding failure, and other errors as they are", async () => {
    const bad = client(async () => lessonJson({ status: "hidden" }));
    const decoding = await loadLesson(bad, "01").catch((e: unknown) => e);
    expect(decoding).not.toBeInstanceOf(CourseUnreachable);
    expect((decoding as Error).message).toBe(
      "Réponse inattendue du moteur : statut de leçon inconnu.",
    );
    const missing = client(async () => {
      throw new ApiError("Cette leçon n'existe pas.", 404);
    });
    const plain = await loadLesson(missing, "01").catch((e: unknown) => e);
    expect(plain).not.toBeInstanceOf(CourseUnreachable);
    expect((plain as ApiError).status).toBe(404);
  });

  it.each([
    [{ quiz: [{ id: "q1", question: "?", choices: ["seul"] }] }, "question sans choix"],
    [{ progress: { completed: false, position: 1.5, quiz: null } }, "position hors de la leçon"],
    [{ digest: "abc" }, "empreinte de leçon inattendue"],
    [{ next: "2" }, "identifiant de leçon inattendu : 2"],
    [{ minutes: 2.5 }, "entier positif attendu"],
    [
      { progress: { completed: false, position: 0, quiz: { best: 1, total: 4, answers: [] } } },
      "réponses du quiz attendues",
    ],
  ])("rejects a lesson with %j", async (extra, reason) => {
    const fake = client(async () => lessonJson(extra));
    await expect(loadLesson(fake, "01")).rejects.toThrow(
      `Réponse inattendue du moteur : ${reason}.`,
    );
  });
});

describe("the course service's health", () => {
  it.each([
    [async () => ({ status: "ok" }), { state: "up" }],
    [
      async () => ({ status: "degraded" }),
      { state: "wrong", error: "Réponse inattendue du moteur : état du service inconnu." },
    ],
    [
      async () => {
        throw new ApiError("x", 503);
      },
      { state: "down" },
    ],
    [
      async () => {
        throw new ApiError("x", null);
      },
      { state: "down" },
    ],
    [
      async () => {
        throw new ApiError("Interdit.", 403);
      },
      { state: "wrong", error: "Interdit." },
    ],
  ])("reads %#", async (answer, health) => {
    expect(await courseHealth(client(answer), undefined)).toEqual(health);
  });
});
