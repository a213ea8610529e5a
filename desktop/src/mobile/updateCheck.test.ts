import { describe, expect, it } from "vitest";
import { checkForUpdate } from "./updateCheck";

const setting = "https://updates.example/tavro/android.json";
const answering = (body: unknown) => async () => body;

describe("checkForUpdate", () => {
  it("offers a newer build, its address resolved against the manifest", async () => {
    const offer = await checkForUpdate(
      setting,
      41,
      answering({ version: "0.1.21", versionCode: 42, url: "files/tavro-0.1.21.apk" }),
    );
    expect(offer).toEqual({
      version: "0.1.21",
      url: "https://updates.example/tavro/files/tavro-0.1.21.apk",
    });
  });

  it.each([
    ["the same build", { version: "0.1.20", versionCode: 41, url: "a.apk" }],
    ["an older build", { version: "0.1.19", versionCode: 40, url: "a.apk" }],
    ["a download on another origin", { version: "1", versionCode: 99, url: "https://x.example/a" }],
    ["a versionCode that is no safe integer", { version: "1", versionCode: 2 ** 53, url: "a" }],
    ["a versionCode given as text", { version: "1", versionCode: "99", url: "a.apk" }],
    ["no version", { versionCode: 99, url: "a.apk" }],
    ["an array", [{ version: "1", versionCode: 99, url: "a.apk" }]],
    ["null", null],
  ])("shows nothing for %s", async (_case, body) => {
    expect(await checkForUpdate(setting, 41, answering(body))).toBeNull();
  });

  it.each(["", "http://updates.example/a.json", "not an address"])(
    "does not ask anything for the setting %j",
    async (value) => {
      let asked = false;
      const offer = await checkForUpdate(value, 1, async () => {
        asked = true;
        return { version: "9", versionCode: 9, url: "a" };
      });
      expect(offer).toBeNull();
      expect(asked).toBe(false);
    },
  );

  it("shows nothing when the manifest cannot be read", async () => {
    const offer = await checkForUpdate(setting, 1, async () => {
      throw new Error("offline");
    });
    expect(offer).toBeNull();
  });
});
