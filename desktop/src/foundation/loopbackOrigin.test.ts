import { describe, expect, it } from "vitest";
import { isLoopbackOrigin } from "./loopbackOrigin";

describe("loopback origin", () => {
  it.each([
    ["https://localhost:8443", true],
    ["https://127.0.0.1:8443", true],
    ["https://[::1]:8443", true],
    ["https://localhost.tavro.example", false],
    ["https://api.tavro.example", false],
    ["", false],
    [null, false],
  ])("%s is loopback: %s", (origin, expected) => {
    expect(isLoopbackOrigin(origin)).toBe(expected);
  });
});
