import { array, field, flag, isPlainObject, number, oneOf, text } from "../../foundation/readers";
import { listOf, optionalField } from "../../foundation/recordReaders";
import { type QuestionItem, readQuestionItem } from "../../maker/agentRecords";
import { type JournalSummary, readSummary } from "../journalRecords";

// The journal agent's records, decoded strictly: an unknown enumeration value rejects the answer.

export const INTENTS = ["chat", "quick_entry", "review", "analyse_captures"] as const;
export const EVENT_KINDS = [
  "trader",
  "agent",
  "thinking",
  "activity",
  "questions",
  "answers",
  "proposal",
  "notice",
  "error",
  "cost",
] as const;
export const PROPOSAL_KINDS = ["structure", "prefill", "batch", "view", "rule_draft"] as const;
export const PROPOSAL_STATUSES = ["pending", "applied", "dismissed", "stale"] as const;
export const TURN_STATUSES = ["idle", "running", "failed", "stopped"] as const;

export type Intent = (typeof INTENTS)[number];
export type ProposalKind = (typeof PROPOSAL_KINDS)[number];
export type ProposalStatus = (typeof PROPOSAL_STATUSES)[number];

export interface Reference {
  readonly ref: string;
  readonly entryId: string;
  readonly day: string;
  readonly title: string;
}

interface Base {
  readonly id: number;
  readonly at: number;
}

export type JournalAgentEvent =
  | (Base & {
      readonly kind: "trader";
      readonly label: string;
      readonly text: string;
      readonly attachments: readonly string[];
      readonly intent: Intent;
      readonly scope: readonly string[];
    })
  | (Base & {
      readonly kind: "agent";
      readonly text: string;
      readonly references: readonly Reference[];
      readonly byCode: boolean;
    })
  | (Base & { readonly kind: "notice"; readonly text: string; readonly proposalId: string | null })
  | (Base & {
      readonly kind: "questions";
      readonly questionsId: string;
      readonly items: readonly QuestionItem[];
    })
  | (Base & {
      readonly kind: "answers";
      readonly label: string | null;
      readonly items: readonly { readonly question: string; readonly answer: string }[];
    })
  | (Base & {
      readonly kind: "proposal";
      readonly proposalId: string;
      readonly proposalKind: ProposalKind;
      readonly text: string;
    })
  | (Base & { readonly kind: "thinking" | "activity" | "error" | "cost"; readonly text: string });

export interface PrefillField {
  readonly id: string;
  readonly label: string;
  readonly type: string;
  readonly filled: boolean;
  readonly display: string | null;
  readonly toConfirm: boolean;
  readonly missing: boolean;
}

export interface BatchChange {
  readonly entryId: string;
  readonly day: string;
  readonly title: string;
  readonly reason: string;
  readonly fields: readonly {
    readonly fieldId: string;
    readonly label: string;
    readonly before: unknown;
    readonly after: unknown;
  }[];
  readonly tagsAdded: readonly string[];
  readonly tagsRemoved: readonly string[];
}

export interface Proposal {
  readonly id: string;
  readonly status: ProposalStatus;
  readonly createdAt: number;
  readonly summary: string;
  readonly appliedAt: number | null;
  readonly dismissedAt: number | null;
  readonly result: {
    readonly kind: string;
    readonly historyBatchId: string | null;
    readonly entries: number | null;
  } | null;
  readonly kind: ProposalKind;
  /** Kept as sent for the kinds the card reads field by field below. */
  readonly payload: unknown;
  readonly preview: unknown;
  readonly prefill: {
    readonly templateId: string;
    readonly templateName: string;
    readonly templateVersion: number;
    readonly eventMs: number;
    readonly eventDay: string | null;
    readonly fields: readonly PrefillField[];
    readonly computed: { r: number | null; rNet: number | null; resultPct: number | null };
  } | null;
  readonly batch: { readonly count: number; readonly changes: readonly BatchChange[] } | null;
}

export interface AgentScope {
  readonly widen: boolean;
  readonly timeZone: string;
  readonly scope: { entries: number; fromMs: number | null; toMs: number | null; labels: string[] };
  readonly summary: JournalSummary | null;
  readonly lowSample: boolean;
  readonly includeStrategies: boolean;
  readonly linkedStrategies: number;
}

export interface JournalAgentState {
  readonly conversation: string;
  readonly model: string;
  readonly turn: {
    readonly status: (typeof TURN_STATUSES)[number];
    readonly phase: string;
    readonly startedAt: number | null;
    readonly error: string | null;
  };
  readonly events: readonly JournalAgentEvent[];
  readonly pending: { readonly id: string; readonly items: readonly QuestionItem[] } | null;
  readonly proposals: readonly Proposal[];
  readonly scope: AgentScope | null;
  readonly cost: {
    readonly calls: number;
    readonly costUsd: number;
    readonly inputTokens: number;
    readonly outputTokens: number;
  };
  readonly hasKey: boolean;
  readonly keyHelp: string | null;
}

const nullableNumber = (v: unknown) => (v === null ? null : number(v));
const nullableText = (v: unknown) => (v === null ? null : text(v));
/** An optional key holding null counts as absent. */
function opt<T>(v: unknown, name: string, read: (x: unknown) => T, fallback: T): T {
  if (!isPlainObject(v) || v[name] === undefined || v[name] === null) return fallback;
  return read(v[name]);
}

export function readJournalAgentEvent(v: unknown): JournalAgentEvent {
  const base = { id: number(field(v, "id")), at: number(field(v, "at")) };
  const kind = oneOf(field(v, "kind"), EVENT_KINDS, "type d'événement inconnu");
  switch (kind) {
    case "trader":
      return {
        ...base,
        kind,
        label: text(field(v, "label")),
        text: text(field(v, "text")),
        attachments: opt(v, "attachments", listOf(text), []),
        intent: opt(v, "intent", (x) => oneOf(x, INTENTS, "intention inconnu"), "chat"),
        scope: opt(v, "scope", listOf(text), []),
      };
    case "agent":
      return {
        ...base,
        kind,
        text: text(field(v, "text")),
        references: listOf((r) => ({
          ref: text(field(r, "ref")),
          entryId: text(field(r, "entryId")),
          day: text(field(r, "day")),
          title: text(field(r, "title")),
        }))(field(v, "references")),
        byCode: opt(v, "byCode", flag, false),
      };
    case "notice":
      return {
        ...base,
        kind,
        text: text(field(v, "text")),
        proposalId: opt(v, "proposalId", text, null),
      };
    case "questions":
      return {
        ...base,
        kind,
        questionsId: text(field(v, "questionsId")),
        items: listOf(readQuestionItem)(field(v, "items")),
      };
    case "answers":
      return {
        ...base,
        kind,
        label: opt(v, "label", text, null),
        items: array(field(v, "items")).map((i) => ({
          question: text(field(i, "question")),
          answer: text(field(i, "answer")),
        })),
      };
    case "proposal":
      return {
        ...base,
        kind,
        proposalId: text(field(v, "proposalId")),
        proposalKind: oneOf(
          field(v, "proposalKind"),
          PROPOSAL_KINDS,
          "type de proposition inconnu",
        ),
        text: text(field(v, "text")),
      };
    default:
      return { ...base, kind, text: text(field(v, "text")) };
  }
}

export function readProposal(v: unknown): Proposal {
  const kind = oneOf(field(v, "kind"), PROPOSAL_KINDS, "type de proposition inconnu");
  const preview = field(v, "preview");
  const result = field(v, "result");
  return {
    id: text(field(v, "id")),
    status: oneOf(field(v, "status"), PROPOSAL_STATUSES, "statut de proposition inconnu"),
    createdAt: number(field(v, "createdAt")),
    summary: text(field(v, "summary")),
    appliedAt: nullableNumber(field(v, "appliedAt")),
    dismissedAt: nullableNumber(field(v, "dismissedAt")),
    result:
      result === null
        ? null
        : {
            kind: text(field(result, "kind")),
            historyBatchId: nullableText(field(result, "historyBatchId")),
            entries: nullableNumber(field(result, "entries")),
          },
    kind,
    payload: optionalField(v, "payload", (x) => x, null),
    preview,
    prefill:
      kind === "prefill"
        ? {
            templateId: text(field(preview, "templateId")),
            templateName: text(field(preview, "templateName")),
            templateVersion: number(field(preview, "templateVersion")),
            eventMs: number(field(preview, "eventMs")),
            eventDay: nullableText(field(preview, "eventDay")),
            fields: listOf((f) => ({
              id: text(field(f, "id")),
              label: text(field(f, "label")),
              type: text(field(f, "type")),
              filled: flag(field(f, "filled")),
              display: nullableText(field(f, "display")),
              toConfirm: flag(field(f, "toConfirm")),
              missing: flag(field(f, "missing")),
            }))(field(preview, "fields")),
            computed: {
              r: nullableNumber(field(field(preview, "computed"), "r")),
              rNet: nullableNumber(field(field(preview, "computed"), "rNet")),
              resultPct: nullableNumber(field(field(preview, "computed"), "resultPct")),
            },
          }
        : null,
    batch:
      kind === "batch"
        ? {
            count: number(field(preview, "count")),
            changes: listOf((c) => ({
              entryId: text(field(c, "entryId")),
              day: text(field(c, "day")),
              title: text(field(c, "title")),
              reason: text(field(c, "reason")),
              fields: listOf((f) => ({
                fieldId: text(field(f, "fieldId")),
                label: text(field(f, "label")),
                before: field(f, "before"),
                after: field(f, "after"),
              }))(field(c, "fields")),
              tagsAdded: listOf(text)(field(c, "tagsAdded")),
              tagsRemoved: listOf(text)(field(c, "tagsRemoved")),
            }))(field(preview, "changes")),
          }
        : null,
  };
}

export function readJournalAgentState(v: unknown): JournalAgentState {
  const turn = field(v, "turn");
  const cost = field(v, "cost");
  const pending = field(v, "pending");
  const scope = field(v, "scope");
  return {
    conversation: text(field(v, "conversation")),
    model: text(field(v, "model")),
    turn: {
      status: oneOf(field(turn, "status"), TURN_STATUSES, "état du tour inconnu"),
      phase: text(field(turn, "phase")),
      startedAt: nullableNumber(field(turn, "startedAt")),
      error: nullableText(field(turn, "error")),
    },
    events: listOf(readJournalAgentEvent)(field(v, "events")),
    pending:
      pending === null
        ? null
        : {
            id: text(field(pending, "id")),
            items: listOf(readQuestionItem)(field(pending, "items")),
          },
    proposals: listOf(readProposal)(field(v, "proposals")),
    scope:
      scope === null
        ? null
        : {
            widen: flag(field(scope, "widen")),
            timeZone: text(field(scope, "timeZone")),
            scope: {
              entries: number(field(field(scope, "scope"), "entries")),
              fromMs: nullableNumber(field(field(scope, "scope"), "fromMs")),
              toMs: nullableNumber(field(field(scope, "scope"), "toMs")),
              labels: listOf(text)(field(field(scope, "scope"), "labels")),
            },
            summary: field(scope, "summary") === null ? null : readSummary(field(scope, "summary")),
            lowSample: flag(field(scope, "lowSample")),
            includeStrategies: flag(field(scope, "includeStrategies")),
            linkedStrategies: number(field(scope, "linkedStrategies")),
          },
    cost: {
      calls: number(field(cost, "calls")),
      costUsd: number(field(cost, "costUsd")),
      inputTokens: number(field(cost, "inputTokens")),
      outputTokens: number(field(cost, "outputTokens")),
    },
    hasKey: flag(field(v, "hasKey")),
    keyHelp: nullableText(field(v, "keyHelp")),
  };
}

/** Whether a state read later may replace the shown one: never an older last event. */
export function supersedesAgent(next: JournalAgentState, current: JournalAgentState): boolean {
  if (next.conversation !== current.conversation) return false;
  const last = (s: JournalAgentState) => s.events[s.events.length - 1]?.id ?? 0;
  return last(next) >= last(current);
}

/** `journal`, or `entry-` and the hexadecimal part of an entry id (a review). */
export function isValidConversation(name: string): boolean {
  return name === "journal" || /^entry-[0-9a-f]{12,16}$/u.test(name);
}
