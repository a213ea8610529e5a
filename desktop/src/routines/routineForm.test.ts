import { describe, expect, it } from "vitest";
import {
  copyName,
  daysPhrase,
  formIssues,
  formOf,
  issueField,
  previewSentence,
  readNumber,
  settingsOf,
} from "./routineForm";
import type { RoutineSettings } from "./routineRecords";

const base: RoutineSettings = {
  name: "Alerte",
  template: "alert",
  trigger: {
    kind: "move",
    thresholdPct: 5,
    windowMinutes: 60,
    cooldownMinutes: 60,
    timeZone: "Europe/Paris",
  },
  assets: ["BTC"],
  blocks: ["summary", "variations"],
  channels: [],
  notify: true,
  length: "short",
};
const form = formOf(base, "America/New_York");

describe("routine form", () => {
  it.each([
    [{ moveThreshold: "0,4" }, "trigger.thresholdPct"],
    [{ cooldown: "14" }, "trigger.cooldownMinutes"],
    [{ cooldown: "10081" }, "trigger.cooldownMinutes"],
    [{ kind: "level", level: "price", levelPrice: "0" }, "trigger.price"],
    [{ kind: "level", level: "price", levelPrice: "81 840", assets: ["BTC", "ETH"] }, "assets"],
    [{ kind: "session", minutesBefore: "181" }, "trigger.minutesBefore"],
    [{ kind: "schedule", time: "8:00" }, "trigger.time"],
    [{ kind: "schedule", days: [] }, "trigger.days"],
    [{ kind: "funding", fundingThreshold: "2" }, "trigger.thresholdPct"],
    [{ name: "  " }, "name"],
    [{ blocks: [] }, "blocks"],
  ] as const)("refuses %o on %s", (patch, path) => {
    expect(formIssues({ ...form, ...patch }).map((i) => i.path)).toEqual([path]);
  });

  it("accepts the edges and reads numbers the French way", () => {
    expect(formIssues({ ...form, moveThreshold: "50", cooldown: "15" })).toEqual([]);
    expect(formIssues({ ...form, cooldown: "10080" })).toEqual([]);
    expect(readNumber("81 840")).toBe(81840);
    const sent = settingsOf({
      ...form,
      kind: "level",
      level: "price",
      levelPrice: "81 840,5",
      name: " A ",
    });
    expect(sent).toMatchObject({
      settings: {
        name: "A",
        trigger: { kind: "level", price: "81840.5", timeZone: "America/New_York" },
      },
    });
    expect("settings" in sent && sent.settings.blocks).toEqual(["variations", "summary"]);
    expect("settings" in sent && sent.settings.channels).toEqual(["app"]);
  });

  it("writes days and sentences", () => {
    expect(daysPhrase([5, 6])).toBe("le week-end");
    expect(daysPhrase([4, 0, 1, 2, 3])).toBe("jours ouvrés");
    expect(daysPhrase([2])).toBe("le mercredi");
    expect(daysPhrase([0, 2])).toBe("lun., mer.");
    expect(
      previewSentence({
        ...form,
        kind: "schedule",
        days: [0, 1, 2, 3, 4, 5, 6],
        time: "07:30",
        timeZone: "Asia/Ho_Chi_Minh",
      }),
    ).toBe("Tous les jours à 07:30, heure de Ho Chi Minh.");
    expect(previewSentence({ ...form, moveThreshold: "" })).toBe(
      "Dès qu'un marché varie de ±? % en 1 h, puis 60 min de pause.",
    );
  });

  it("maps the service's paths to fields and items", () => {
    const f = { ...form, assets: ["BTC", "ETH"] };
    expect(issueField("trigger.move.thresholdPct", f)).toBe("trigger.thresholdPct");
    expect(issueField("assets.1", f)).toBe("assets:ETH");
    expect(issueField("blocks.0", f)).toBe("blocks:summary");
  });

  it("cuts a copy's base, never its suffix", () => {
    const long = "x".repeat(80);
    expect(copyName(long)).toBe(`${"x".repeat(72)} (copie)`);
    expect(copyName(long)).not.toBe(long);
    expect(copyName("Brief")).toBe("Brief (copie)");
  });
});
