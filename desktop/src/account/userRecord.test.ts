import { describe, expect, it } from "vitest";
import { userRecordOf } from "./userRecord";

describe("userRecordOf", () => {
  it("maps the auth service's user object", () => {
    const user = userRecordOf({
      id: "u1",
      email: "ana@exemple.fr",
      created_at: "2026-01-02T10:00:00Z",
      last_sign_in_at: "2026-03-01T10:00:00Z",
      app_metadata: { provider: "google", providers: ["google", "github", "email", "google"] },
      user_metadata: {
        full_name: "  Ana  ",
        name: "ignored",
        tavro_password_set_at: "2026-02-01T00:00:00Z",
      },
      identities: [
        { provider: "email", last_sign_in_at: "2026-02-01T00:00:00Z" },
        { provider: "google", last_sign_in_at: "2026-03-01T00:00:00Z" },
      ],
    });
    expect(user).toEqual({
      id: "u1",
      email: "ana@exemple.fr",
      way: "google",
      name: "Ana",
      createdAt: "2026-01-02T10:00:00Z",
      lastSignInAt: "2026-03-01T10:00:00Z",
      ways: ["google", "email"],
      lastWay: "google",
      passwordSetAt: "2026-02-01T00:00:00Z",
    });
  });

  it("keeps the first identity of equal latest times", () => {
    const at = "2026-03-01T00:00:00Z";
    const user = userRecordOf({
      app_metadata: { provider: "email" },
      identities: [
        { provider: "apple", last_sign_in_at: at },
        { provider: "google", last_sign_in_at: at },
        { provider: "email", last_sign_in_at: 12 },
      ],
    });
    expect(user.lastWay).toBe("apple");
  });

  it("falls back to the defaults on missing or mistyped values", () => {
    const user = userRecordOf({
      id: 7,
      app_metadata: { provider: "github" },
      user_metadata: { full_name: "", name: "Bob" },
    });
    expect(user).toEqual({
      id: "",
      email: "",
      way: "other",
      name: null,
      createdAt: null,
      lastSignInAt: null,
      ways: [],
      lastWay: "other",
      passwordSetAt: null,
    });
    expect(
      userRecordOf({ app_metadata: { provider: "apple" }, user_metadata: { name: " Bob " } }),
    ).toMatchObject({
      name: "Bob",
      ways: ["apple"],
      lastWay: "apple",
    });
  });
});
