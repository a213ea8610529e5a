import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AccountMenu } from "./AccountMenu";

describe("AccountMenu", () => {
  afterEach(cleanup);

  it("drops the account button's tooltip while its menu is open", () => {
    render(
      <AccountMenu
        account={{ status: "unconfigured", problem: null }}
        preferredName={null}
        versionLabel="Version 1"
        versionDetail="détail"
        page="today"
        open={vi.fn()}
      />,
    );
    const trigger = screen.getByRole("button", { name: /Sans compte/ });
    expect(trigger.title).toContain("Supabase");
    fireEvent.click(trigger);
    screen.getByRole("menu", { name: "Compte" });
    expect(trigger.hasAttribute("title")).toBe(false);
    expect(document.querySelectorAll("[role='menu'] [title]")).toHaveLength(0);
  });
});
