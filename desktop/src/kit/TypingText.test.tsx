import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TypingText } from "./TypingText";

const TEXT = "Le marché a baissé de 2 % depuis hier.";

function mockReducedMotion(reduce: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reduce && query.includes("reduce"),
    media: query,
    addEventListener() {},
    removeEventListener() {},
  }));
}

let frames: FrameRequestCallback[] = [];
beforeEach(() => {
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function nextFrame(at = 0) {
  const pending = frames;
  frames = [];
  act(() => {
    for (const callback of pending) callback(at);
  });
}

const visible = (container: HTMLElement) =>
  container.querySelector("[aria-hidden='true']")?.textContent;

describe("TypingText", () => {
  it("reveals a few characters per frame while the hidden copy holds the whole text", () => {
    mockReducedMotion(false);
    const { container } = render(<TypingText text={TEXT} charsPerFrame={3} />);
    expect(visible(container)).toBe("");
    expect(container.querySelector(".visually-hidden")?.textContent).toBe(TEXT);
    nextFrame();
    expect(visible(container)).toBe("Le ");
    nextFrame();
    expect(visible(container)).toBe("Le mar");
    while (frames.length > 0) nextFrame();
    expect(visible(container)).toBe(TEXT);
  });

  it.each([60, 30])("types a long reply whole within 2.5 s at %i frames a second", (fps) => {
    mockReducedMotion(false);
    const long = "Une phrase de la réponse de l'agent. ".repeat(100);
    const { container } = render(<TypingText text={long} />);
    let elapsed = 0;
    while (frames.length > 0 && elapsed <= 2600) {
      elapsed += 1000 / fps;
      nextFrame(elapsed);
    }
    expect(visible(container)).toBe(long);
    expect(elapsed).toBeLessThanOrEqual(2550);
    expect(elapsed).toBeGreaterThan(2000);
  });

  it("goes on from where it was when a streamed text grows", () => {
    mockReducedMotion(false);
    const { container, rerender } = render(<TypingText text="Bonjour" charsPerFrame={3} />);
    while (frames.length > 0) nextFrame();
    rerender(<TypingText text="Bonjour, voici" charsPerFrame={3} />);
    expect(visible(container)).toBe("Bonjour");
    nextFrame();
    expect(visible(container)).toBe("Bonjour, v");
  });

  it("shows the whole text at once under reduced motion", () => {
    mockReducedMotion(true);
    const { container } = render(<TypingText text={TEXT} />);
    expect(visible(container)).toBe(TEXT);
    expect(frames).toHaveLength(0);
  });
});
