import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { JournalSettings } from "../journalRecords";
import { toggleStrategy, useSettingsSaver } from "./settingsSaver";

describe("the settings saver", () => {
  it("never loses a toggle: the next record is built from the last answer", async () => {
    const sent: JournalSettings[] = [];
    const answers: ((s: JournalSettings) => void)[] = [];
    const write = (s: JournalSettings) => {
      sent.push(s);
      return new Promise<JournalSettings>((resolve) => answers.push(resolve));
    };
    const { result } = renderHook(() => useSettingsSaver(write, () => {}));
    act(() => result.current.adopt({ autoEntries: { templateId: null, disabledStrategies: [] } }));

    let first: Promise<boolean> = Promise.resolve(false);
    act(() => {
      first = result.current.change((a) => toggleStrategy(a, "s1", false));
    });
    expect(result.current.saving).toBe(true);
    // A second toggle while the first is on its way does not start.
    let second = true;
    await act(async () => {
      second = await result.current.change((a) => toggleStrategy(a, "s2", false));
    });
    expect(second).toBe(false);
    expect(sent).toHaveLength(1);

    // The service answered with what it kept, another switch's change included.
    await act(async () => {
      answers[0]?.({ autoEntries: { templateId: null, disabledStrategies: ["s1", "s9"] } });
      await first;
    });
    expect(result.current.saving).toBe(false);
    act(() => {
      void result.current.change((a) => toggleStrategy(a, "s2", false));
    });
    expect(sent[1]?.autoEntries.disabledStrategies).toEqual(["s1", "s9", "s2"]);
  });
});
