import { describe, expect, it, vi } from "vitest";
import { ServiceFiles } from "../../kit/fileLoader";
import { shownMediaType, UnshownFileType } from "./shownMediaType";

vi.mock("../../foundation/service", () => ({ apiClient: {} }));

const { allowListedFiles } = await import("./strategyFiles");

describe("file addresses", () => {
  it.each([
    ["application/pdf", "application/pdf"],
    ["image/PNG", "image/png"],
    ["text/plain; charset=utf-8", "text/plain"],
    ["image/webp", "image/webp"],
    ["text/html", null],
    ["image/svg+xml", null],
    ["application/xhtml+xml", null],
    ["", null],
  ])("%s shows as %s", (mediaType, shown) => {
    expect(shownMediaType(mediaType)).toBe(shown);
  });

  it("never makes an address for HTML, and re-types what it shows", async () => {
    const made: Blob[] = [];
    const urls = {
      createObjectURL: (blob: Blob) => `blob:${made.push(blob)}`,
      revokeObjectURL: () => {},
    };
    const answer = (type: string) => ({ readBlob: async () => new Blob(["<b>x</b>"], { type }) });

    const html = new ServiceFiles(allowListedFiles(answer("text/html")), urls);
    html.acquire("/f");
    await vi.waitFor(() => expect(html.state("/f").kind).toBe("failed"));
    const failed = html.state("/f");
    expect(failed.kind === "failed" && failed.error).toBeInstanceOf(UnshownFileType);
    expect(made).toHaveLength(0);

    const text = new ServiceFiles(allowListedFiles(answer("text/plain; charset=utf-8")), urls);
    text.acquire("/t");
    await vi.waitFor(() => expect(text.state("/t").kind).toBe("ready"));
    expect(made.map((blob) => blob.type)).toEqual(["text/plain"]);
  });
});
