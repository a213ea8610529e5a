import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ModuleNav } from "./ModuleNav";

describe("ModuleNav", () => {
  afterEach(cleanup);

  it("gives no native tooltip over an open group menu", () => {
    render(<ModuleNav page="today" navigate={vi.fn()} />);
    const group = screen.getByRole("button", { name: "Stratégies" });
    expect(group.title).not.toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Menu Stratégies" }), { detail: 1 });
    const menu = screen.getByRole("menu", { name: "Tes stratégies" });
    expect(menu.querySelectorAll("[title]")).toHaveLength(0);
    expect(group.hasAttribute("title")).toBe(false);
    // A single-module group has no menu, so it keeps its tooltip.
    expect(screen.getByRole("button", { name: "Connecteurs" }).title).not.toBe("");
  });
});
