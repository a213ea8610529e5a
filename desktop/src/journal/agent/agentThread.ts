import type { QuestionItem } from "../../maker/agentRecords";
import type { JournalAgentEvent, JournalAgentState, Reference } from "./journalAgentRecords";

type Trader = Extract<JournalAgentEvent, { kind: "trader" }>;
type Answers = Extract<JournalAgentEvent, { kind: "answers" }>;

export type AgentThreadItem =
  | {
      readonly kind: "user";
      readonly key: string;
      readonly label: string;
      readonly at: number;
      readonly answers: Answers["items"];
      readonly text: string;
      readonly attachments: readonly string[];
      readonly intent: Trader["intent"];
      readonly scope: readonly string[];
    }
  | {
      readonly kind: "work";
      readonly key: string;
      readonly steps: readonly { readonly id: number; readonly text: string }[];
      readonly cost: string | null;
    }
  | {
      readonly kind: "agent";
      readonly key: string;
      readonly id: number;
      readonly at: number;
      readonly text: string;
      readonly references: readonly Reference[];
      readonly byCode: boolean;
      readonly first: boolean;
    }
  | { readonly kind: "proposal"; readonly key: string; readonly proposalId: string }
  | { readonly kind: "notice" | "error"; readonly key: string; readonly text: string }
  | { readonly kind: "questions"; readonly key: string; readonly items: readonly QuestionItem[] };

/** The conversation as the thread shows it, in event order. */
export function agentThreadItems(state: JournalAgentState): AgentThreadItem[] {
  const out: AgentThreadItem[] = [];
  let work: {
    kind: "work";
    key: string;
    steps: { id: number; text: string }[];
    cost: string | null;
  } | null = null;
  let afterUser = false;
  const events = state.events;
  for (let i = 0; i < events.length; i++) {
    const e = events[i] as JournalAgentEvent;
    if (e.kind === "thinking" || e.kind === "activity" || e.kind === "cost") {
      if (!work) {
        work = { kind: "work", key: `w${e.id}`, steps: [], cost: null };
        out.push(work);
      }
      if (e.kind === "cost") work.cost = e.text;
      else work.steps.push({ id: e.id, text: e.text });
      continue;
    }
    if (e.kind === "answers" || e.kind === "trader") {
      work = null;
      afterUser = true;
      if (e.kind === "answers") {
        const next = events[i + 1];
        const joined =
          next?.kind === "trader" && (e.label === null || next.label === e.label) ? next : null;
        if (joined) i++;
        out.push({
          kind: "user",
          key: `u${e.id}`,
          label: joined?.label ?? e.label ?? "Toi",
          at: e.at,
          answers: e.items,
          text: joined?.text ?? "",
          attachments: joined?.attachments ?? [],
          intent: joined?.intent ?? "chat",
          scope: joined?.scope ?? [],
        });
      } else {
        out.push({
          kind: "user",
          key: `u${e.id}`,
          label: e.label,
          at: e.at,
          answers: [],
          text: e.text,
          attachments: e.attachments,
          intent: e.intent,
          scope: e.scope,
        });
      }
      continue;
    }
    if (e.kind === "agent") {
      out.push({
        kind: "agent",
        key: `a${e.id}`,
        id: e.id,
        at: e.at,
        text: e.text,
        references: e.references,
        byCode: e.byCode,
        first: afterUser,
      });
      afterUser = false;
    } else if (e.kind === "proposal")
      out.push({ kind: "proposal", key: `p${e.id}`, proposalId: e.proposalId });
    else if (e.kind === "questions") {
      if (state.pending?.id !== e.questionsId)
        out.push({ kind: "questions", key: `q${e.id}`, items: e.items });
    } else out.push({ kind: e.kind, key: `${e.kind}${e.id}`, text: e.text });
  }
  return out;
}

export type TextPiece =
  | { readonly kind: "text"; readonly text: string }
  | {
      readonly kind: "entry";
      readonly entryId: string;
      readonly day: string | null;
      readonly title: string | null;
    }
  | { readonly kind: "query"; readonly n: number };

/** `[J…]` and `[Q…]` become buttons; a hyphen before a digit after a space, "(", "«", ":" or "/" is a minus sign. */
export function textPieces(text: string, references: readonly Reference[]): TextPiece[] {
  const minus = text.replace(/(^|[\s(«:/])-(?=\d)/gu, "$1\u2212");
  const out: TextPiece[] = [];
  const pattern = /\[J([0-9a-f]{12,16})\]|\[Q([1-9]\d{0,4})\]/gu;
  let last = 0;
  for (const m of minus.matchAll(pattern)) {
    if (m.index > last) out.push({ kind: "text", text: minus.slice(last, m.index) });
    if (m[1]) {
      const hex = m[1];
      const ref = references.find((r) => r.ref === `J${hex}` || r.entryId.endsWith(hex));
      out.push({
        kind: "entry",
        entryId: ref?.entryId ?? `je_${hex}`,
        day: ref ? `${ref.day.slice(8, 10)}/${ref.day.slice(5, 7)}` : null,
        title: ref?.title ?? null,
      });
    } else out.push({ kind: "query", n: Number(m[2]) });
    last = m.index + m[0].length;
  }
  if (last < minus.length) out.push({ kind: "text", text: minus.slice(last) });
  return out;
}

/** "Claude Sonnet 4.5" for claude-sonnet-4-5; any other id as it is. */
export function agentModelName(model: string): string {
  const m = /^claude-([a-z]+)-(\d+)-(\d+)$/u.exec(model);
  if (!m) return model;
  const family = m[1] ?? "";
  return `Claude ${family.charAt(0).toUpperCase()}${family.slice(1)} ${m[2]}.${m[3]}`;
}

/** The thread's cost: three decimals, "< 0,001 $" when positive below it. */
export function agentCostText(usd: number): string {
  if (usd > 0 && usd < 0.001) return "< 0,001\u00a0$";
  return `${usd.toLocaleString("fr-FR", { minimumFractionDigits: 3, maximumFractionDigits: 3 })}\u00a0$`;
}
