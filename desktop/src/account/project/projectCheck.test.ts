import { describe, expect, it } from "vitest";
import { checkProject, secretKeyProblem } from "./projectCheck";

const hosted = "https://*.supabase.co";
const local = "https://localhost:8443";
const reference = "abcdefghij0123456789";

describe("checkProject", () => {
  it.each([
    ["both empty", { projectUrl: "  /", publishableKey: " " }, hosted, "empty"],
    [
      "hosted project",
      { projectUrl: `https://${reference}.supabase.co/`, publishableKey: "sb_publishable_x1" },
      hosted,
      "ready",
    ],
    [
      "secret key first",
      { projectUrl: "http://nope", publishableKey: "sb_secret_abc" },
      hosted,
      "wrong:secret",
    ],
    [
      "reference of 19",
      {
        projectUrl: `https://${reference.slice(1)}.supabase.co`,
        publishableKey: "sb_publishable_x",
      },
      hosted,
      "wrong:address",
    ],
    [
      "upper-case reference",
      {
        projectUrl: `https://${reference.toUpperCase()}.supabase.co`,
        publishableKey: "sb_publishable_x",
      },
      hosted,
      "wrong:address",
    ],
    [
      "plain http",
      { projectUrl: `http://${reference}.supabase.co`, publishableKey: "sb_publishable_x" },
      hosted,
      "wrong:address",
    ],
    [
      "other domain",
      {
        projectUrl: `https://${reference}.supabase.co.evil.io`,
        publishableKey: "sb_publishable_x",
      },
      hosted,
      "wrong:address",
    ],
    [
      "anon key form",
      { projectUrl: `https://${reference}.supabase.co`, publishableKey: "eyJhbGciOi.e30.sig" },
      hosted,
      "wrong:key",
    ],
    [
      "local origin",
      {
        projectUrl: "https://localhost:8443/",
        publishableKey: "sb_publishable_tavro-local-engine",
      },
      local,
      "ready",
    ],
    [
      "other local port",
      { projectUrl: "https://localhost:9443", publishableKey: "sb_publishable_x" },
      local,
      "wrong:address",
    ],
  ])("%s", (_name, values, pattern, expected) => {
    const check = checkProject({ ...values, projectOriginPattern: pattern });
    if (check.state !== "wrong") {
      expect(check.state).toBe(expected);
      return;
    }
    const kind =
      check.problem === secretKeyProblem
        ? "secret"
        : check.problem.includes("sb_publishable_")
          ? "key"
          : "address";
    expect(`wrong:${kind}`).toBe(expected);
  });

  it("gives the trimmed address and key when ready", () => {
    expect(
      checkProject({
        projectUrl: ` https://${reference}.supabase.co// `,
        publishableKey: " sb_publishable_k ",
        projectOriginPattern: hosted,
      }),
    ).toEqual({
      state: "ready",
      projectUrl: `https://${reference}.supabase.co`,
      publishableKey: "sb_publishable_k",
    });
  });

  it("takes a legacy service-role token for a secret key", () => {
    const payload = btoa(JSON.stringify({ role: "service_role" }));
    const check = checkProject({
      projectUrl: "",
      publishableKey: `h.${payload}.s`,
      projectOriginPattern: hosted,
    });
    expect(check).toEqual({ state: "wrong", problem: secretKeyProblem });
  });
});
