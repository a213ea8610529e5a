import { describe, expect, it, vi } from "vitest";
import { centredSquare, PHOTO_SIDE, reducePhoto, undecodableText } from "./photoReduction";

describe("photo reduction", () => {
  it.each([
    [4000, 3000, { x: 500, y: 0, side: 3000 }],
    [3000, 4000, { x: 0, y: 500, side: 3000 }],
    [301, 200, { x: 50, y: 0, side: 200 }],
    [256, 256, { x: 0, y: 0, side: 256 }],
  ])("a %s × %s picture keeps its centred square", (w, h, square) => {
    expect(centredSquare(w, h)).toEqual(square);
  });

  function fakes(width: number, height: number) {
    const calls: string[] = [];
    const context = {
      fillStyle: "" as unknown,
      fillRect: vi.fn(() => calls.push(`fill ${String(context.fillStyle)}`)),
      drawImage: vi.fn((..._args: unknown[]) => calls.push("draw")),
    };
    const toBlob = vi.fn(async (type: string) => new Blob(["x"], { type }));
    const canvas = vi.fn(() => ({ context, toBlob }));
    return {
      calls,
      context,
      toBlob,
      canvas,
      deps: {
        decode: async () => ({ width, height }),
        canvas,
        ink: () => "#111",
      },
    };
  }

  it("fills with the ink, draws the central square at 256 px and encodes a JPEG at 0.85", async () => {
    const f = fakes(4000, 3000);
    const blob = await reducePhoto(new Blob(["p"]), f.deps);
    expect(f.canvas).toHaveBeenCalledWith(PHOTO_SIDE);
    expect(f.calls).toEqual(["fill #111", "draw"]);
    expect(f.context.fillRect).toHaveBeenCalledWith(0, 0, 256, 256);
    expect(f.context.drawImage.mock.calls[0]?.slice(1)).toEqual([
      500, 0, 3000, 3000, 0, 0, 256, 256,
    ]);
    expect(f.toBlob).toHaveBeenCalledWith("image/jpeg", 0.85);
    expect(blob.type).toBe("image/jpeg");
  });

  it("refuses a file that does not decode with the page's text", async () => {
    const f = fakes(1, 1);
    await expect(
      reducePhoto(new Blob(["p"]), {
        ...f.deps,
        decode: async () => {
          throw new Error("bad");
        },
      }),
    ).rejects.toThrow(undecodableText);
    expect(f.canvas).not.toHaveBeenCalled();
  });
});
