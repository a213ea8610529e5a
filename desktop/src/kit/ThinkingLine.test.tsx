import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ThinkingLine } from "./ThinkingLine";

afterEach(cleanup);

describe("ThinkingLine", () => {
  it("reads the default phase and stop label, and ignores presses while stopping", async () => {
    const user = userEvent.setup();
    const onStop = vi.fn();
    const { rerender } = render(<ThinkingLine phase="" startedAt={Date.now()} onStop={onStop} />);
    expect(screen.getByRole("status")).toHaveTextContent("L'agent réfléchit…");
    await user.click(screen.getByRole("button", { name: "Arrêter" }));
    expect(onStop).toHaveBeenCalledTimes(1);
    rerender(<ThinkingLine phase="Lecture" startedAt={Date.now()} onStop={onStop} stopping />);
    expect(screen.getByRole("status")).toHaveTextContent("Lecture");
    await user.click(screen.getByRole("button", { name: "Arrêt demandé…" }));
    expect(onStop).toHaveBeenCalledTimes(1);
  });
});
