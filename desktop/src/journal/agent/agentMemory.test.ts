import { beforeEach, describe, expect, it } from "vitest";
import { readAgentMemory, rememberDraft, rememberQuick } from "./agentMemory";
import { readAgentOpen, rememberAgentOpen } from "./agentOpen";

beforeEach(() => localStorage.clear());

describe("the journal's agentOpen", () => {
  it("starts from the window's width when nothing is stored, then from the choice", () => {
    expect(readAgentOpen(1181)).toBe(true);
    expect(readAgentOpen(1180)).toBe(false);
    rememberAgentOpen(false);
    expect(readAgentOpen(1600)).toBe(false);
  });

  it("merges into what the journal stores and survives unreadable content", () => {
    localStorage.setItem("tavro.journal.v1", JSON.stringify({ lastTemplateId: "jt_1" }));
    rememberAgentOpen(true);
    expect(JSON.parse(localStorage.getItem("tavro.journal.v1") ?? "{}")).toEqual({
      lastTemplateId: "jt_1",
      agentOpen: true,
    });
    localStorage.setItem("tavro.journal.v1", "{broken");
    expect(readAgentOpen(800)).toBe(false);
  });
});

describe("the agent's drafts", () => {
  it("keeps a draft per conversation, drops blank ones and cuts long texts", () => {
    rememberDraft("journal", "bonjour");
    rememberDraft("entry-0123456789abcdef", "   ");
    rememberQuick("x".repeat(25000));
    const m = readAgentMemory();
    expect(m.drafts).toEqual({ journal: "bonjour" });
    expect(m.quick?.text.length).toBe(20000);
    rememberQuick("");
    expect(readAgentMemory().quick).toBeNull();
  });
});
