import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { readStrategySummary, type StrategySummary, summaryJson } from "../strategies";
import { StrategySwitcher } from "./StrategySwitcher";
import { switcherRow, switcherSummary } from "./switcherText";

afterEach(cleanup);

const summaries = (count: number) =>
  Array.from({ length: count }, (_, index) =>
    readStrategySummary(
      summaryJson({
        strategyId: `st_${index}`,
        name: index === 0 ? "Élan du matin" : `Stratégie ${index}`,
        status: index % 2 === 0 ? "locked" : "draft",
        updatedAt: 1_000 + index,
      }),
    ),
  );

function renderSwitcher(count: number) {
  const list = summaries(count);
  const onOpen = vi.fn();
  const onHome = vi.fn();
  render(<StrategySwitcher summaries={list} current={list[1]} onOpen={onOpen} onHome={onHome} />);
  return { onOpen, onHome, list };
}

describe("the strategy switcher", () => {
  it.each([
    [8, false],
    [9, true],
  ])("with %i strategies shows a search field: %s", async (count, search) => {
    renderSwitcher(count);
    await userEvent.click(screen.getByRole("button", { expanded: false }));
    expect(screen.queryByLabelText("Chercher une stratégie") !== null).toBe(search);
    expect(screen.getByText(`En cours · ${Math.floor(count / 2)}`)).toBeTruthy();
    expect(screen.getByText(`Validées · ${Math.ceil(count / 2)}`)).toBeTruthy();
  });

  it("finds without accents and opens the first match with Enter", async () => {
    const { onOpen } = renderSwitcher(9);
    await userEvent.click(screen.getByRole("button", { expanded: false }));
    const field = screen.getByLabelText("Chercher une stratégie");
    expect(document.activeElement).toBe(field);
    await userEvent.type(field, "ELAN{Enter}");
    expect(onOpen).toHaveBeenCalledWith("st_0");
  });

  it("moves with the arrows from the new-strategy item and closes on Escape", async () => {
    const { onHome } = renderSwitcher(3);
    await userEvent.click(screen.getByRole("button", { expanded: false }));
    // Without a search field, focus starts on the strategy shown.
    expect(document.activeElement?.getAttribute("aria-selected")).toBe("true");
    await userEvent.keyboard("{Home}");
    expect(document.activeElement?.textContent).toContain("Nouvelle stratégie");
    // The validated group comes last, latest first: the oldest strategy ends the list.
    await userEvent.keyboard("{End}{ArrowDown}");
    expect(document.activeElement?.textContent).toContain("Élan du matin");
    await userEvent.keyboard("{ArrowUp}");
    expect(document.activeElement?.textContent).toContain("Stratégie 2");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(screen.getByRole("button", { expanded: false }));
    await userEvent.keyboard("{Home}{Enter}");
    expect(onHome).toHaveBeenCalled();
  });

  it("sums up a strategy by its state", () => {
    const [locked, draft] = summaries(2) as [StrategySummary, StrategySummary];
    expect(switcherSummary({ ...draft, status: "empty" })).toBe("pas encore de version");
    expect(switcherSummary({ ...draft, strategyType: "hybrid" })).toMatch(/ · hybride · /u);
    expect(switcherSummary(locked)).toMatch(/ · v\d+, figée$/u);
    expect(switcherRow({ ...locked, runCount: 1, lastRunAt: null })).toMatch(
      / · v\d+, backtestée$/u,
    );
  });
});
