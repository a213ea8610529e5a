import { describe, expect, it } from "vitest";
import { parseReturnAddress, validProviderReturn } from "./returnAddress";

describe("parseReturnAddress", () => {
  it("takes the values from the query, falling back to the fragment", () => {
    expect(parseReturnAddress("tavro://auth/callback?code=abc#error_description=Non")).toEqual({
      code: "abc",
      error: null,
      errorCode: null,
      errorDescription: "Non",
    });
  });

  it.each([
    ["another path", "tavro://auth/other?code=abc"],
    ["another scheme", "https://auth/callback?code=abc"],
    ["no value", "tavro://auth/callback?state=x"],
    ["1001 characters", `tavro://auth/callback?error_description=${"a".repeat(1001)}`],
    ["unparsable", "not an address"],
  ])("refuses %s", (_name, address) => {
    expect(parseReturnAddress(address)).toBeNull();
  });

  it("accepts a value of 1000 characters", () => {
    expect(
      parseReturnAddress(`tavro://auth/callback?error_description=${"a".repeat(1000)}`)
        ?.errorDescription,
    ).toHaveLength(1000);
  });
});

describe("validProviderReturn", () => {
  const since = 1_000_000;
  it.each([
    [since, { flowId: "f1", since }],
    [since + 600000, { flowId: "f1", since }],
    [since + 600001, null],
    [since - 1, null],
  ])("at %d", (now, expected) => {
    expect(validProviderReturn(JSON.stringify({ flowId: "f1", since }), now)).toEqual(expected);
  });

  it("refuses a record without a number since, or unparsable", () => {
    expect(validProviderReturn(JSON.stringify({ flowId: null, since: "1" }), since)).toBeNull();
    expect(validProviderReturn("{", since)).toBeNull();
    expect(validProviderReturn(JSON.stringify({ since }), since)).toEqual({ flowId: null, since });
  });
});
