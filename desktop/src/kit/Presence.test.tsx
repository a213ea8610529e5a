import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Presence } from "./Presence";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("Presence", () => {
  it("keeps a leaving element until its animation ends", () => {
    const { rerender } = render(<Presence show>Avis</Presence>);
    rerender(<Presence show={false}>Avis</Presence>);
    const element = screen.getByText("Avis");
    expect(element).toHaveClass("is-leaving");
    fireEvent.animationEnd(element);
    expect(screen.queryByText("Avis")).toBeNull();
  });

  it("removes it after 400 ms when no animation ends, and comes back when shown again", () => {
    vi.useFakeTimers();
    const { rerender } = render(<Presence show>Avis</Presence>);
    rerender(<Presence show={false}>Avis</Presence>);
    act(() => vi.advanceTimersByTime(399));
    expect(screen.getByText("Avis")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Avis")).toBeNull();
    rerender(<Presence show>Avis</Presence>);
    expect(screen.getByText("Avis")).not.toHaveClass("is-leaving");
  });
});
