import { describe, expect, it } from "vitest";
import { ApiError } from "./apiError";
import { apiPath } from "./apiPath";
import { errorText, silentAwareText } from "./errorText";
import { array, decimalText, field, flag, network, number, text } from "./readers";

function failure(read: () => unknown): ApiError {
  try {
    read();
  } catch (error) {
    if (error instanceof ApiError) return error;
    throw error;
  }
  throw new Error("the reader accepted the value");
}

describe("answer readers", () => {
  it.each([
    ["field", () => field({ id: 0 }, "id"), 0],
    ["field holding null", () => field({ id: null }, "id"), null],
    ["array", () => array([]), []],
    ["text", () => text(""), ""],
    ["number", () => number(-1.5), -1.5],
    ["flag", () => flag(false), false],
    ["decimal text", () => decimalText("0.00012"), "0.00012"],
    ["whole decimal text", () => decimalText("42"), "42"],
    ["network", () => network("testnet"), "testnet"],
  ])("%s accepts", (_name, read, expected) => {
    expect(read()).toEqual(expected);
  });

  it.each([
    ["empty array for an object", () => field([], "id"), "champ « id » manquant"],
    ["null for an object", () => field(null, "id"), "champ « id » manquant"],
    ["missing key", () => field({}, "id"), "champ « id » manquant"],
    ["inherited key", () => field({}, "toString"), "champ « toString » manquant"],
    ["object for an array", () => array({ length: 0 }), "tableau attendu"],
    ["number for a text", () => text(1), "texte attendu"],
    ["numeric text for a number", () => number("1"), "nombre attendu"],
    ["infinity", () => number(Number.POSITIVE_INFINITY), "nombre attendu"],
    ["NaN", () => number(Number.NaN), "nombre attendu"],
    ["text for a flag", () => flag("true"), "booléen attendu"],
    ["signed decimal", () => decimalText("-1.5"), "nombre décimal attendu : -1.5"],
    ["trailing dot", () => decimalText("1."), "nombre décimal attendu : 1."],
    ["exponent", () => decimalText("1e5"), "nombre décimal attendu : 1e5"],
    ["number for a decimal text", () => decimalText(1.5), "nombre décimal attendu : 1.5"],
    ["unknown network", () => network("devnet"), "réseau inconnu"],
  ])("%s fails", (_name, read, reason) => {
    const error = failure(read);
    expect(error.message).toBe(`Réponse inattendue du moteur : ${reason}.`);
    expect(error.status).toBeNull();
    expect(error.name).toBe("ApiError");
  });
});

describe("errorText", () => {
  it.each([
    ["not an ApiError", new Error("boom"), "Erreur inattendue."],
    ["a thrown text", "boom", "Erreur inattendue."],
    ["no body", new ApiError("Stratégie introuvable.", 404), "Stratégie introuvable."],
    [
      "issues, repeated and malformed ones left out",
      new ApiError("Champs invalides : ", 422, {
        issues: [
          { path: "name", message: "Nom requis." },
          { path: "x", message: "" },
          "texte",
          null,
          { path: "name2", message: "Nom requis." },
          { path: "cap", message: "Capital trop petit." },
          { path: "y", message: 3 },
        ],
      }),
      "Champs invalides : Nom requis. Capital trop petit.",
    ],
    [
      "trailing dots and blanks removed",
      new ApiError("Demande refusée.\u00a0.", 422, { issues: [{ message: "Trop long." }] }),
      "Demande refusée : Trop long.",
    ],
    ["issues not an array", new ApiError("Refusé.", 400, { issues: "x" }), "Refusé."],
    ["no usable issue", new ApiError("Refusé.", 400, { issues: [{ message: "" }] }), "Refusé."],
  ])("%s", (_name, error, expected) => {
    expect(errorText(error)).toBe(expected);
  });
});

describe("silentAwareText", () => {
  const silent = "Le serveur de Tavro ne répond pas.";
  it.each([
    [new ApiError("Réponse inattendue du moteur : texte attendu.", null), silent],
    [new ApiError("Déjà en cours.", 409, { issues: [{ message: "Attends." }] }), "Déjà en cours."],
    [new TypeError("x"), "Erreur inattendue."],
  ])("%o", (error, expected) => {
    expect(silentAwareText(error, silent)).toBe(expected);
  });
});

describe("apiPath", () => {
  it.each([
    [apiPath`/api/rules/${"a/b?c#d"}/versions`, "/api/rules/a%2Fb%3Fc%23d/versions"],
    [apiPath`/api/rules/${".."}/versions/${3}`, "/api/rules/%2E%2E/versions/3"],
    [apiPath`/api/files/${"é x"}`, "/api/files/%C3%A9%20x"],
    [apiPath`/api/health`, "/api/health"],
  ])("%s", (built, expected) => {
    expect(built).toBe(expected);
  });
});
