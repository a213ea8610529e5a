import { array, field, flag, isPlainObject, number, text, unexpected } from "../foundation/readers";
import { listOf, optionalField, orNull } from "../foundation/recordReaders";
import {
  type AgentFileKind,
  agentEventKind,
  agentFileKind,
  type PointStatus,
  pointStatus,
  type StrategyType,
  strategyTypeOrNull,
  type TurnStatus,
  turnStatus,
  type VersionStatus,
  versionStatus,
} from "../strategies";

export interface QuestionItem {
  readonly header: string;
  readonly question: string;
  readonly options: readonly { readonly label: string; readonly description: string }[];
  readonly multiSelect: boolean;
  readonly points: readonly string[];
}

interface EventBase {
  readonly id: number;
  readonly at: number;
}

export type AgentEvent =
  | (EventBase & {
      readonly kind: "trader";
      readonly label: string;
      readonly text: string;
      readonly files: readonly string[];
    })
  | (EventBase & {
      readonly kind: "questions";
      readonly questionsId: string;
      readonly items: readonly QuestionItem[];
    })
  | (EventBase & {
      readonly kind: "answers";
      readonly label: string | null;
      readonly items: readonly { readonly question: string; readonly answer: string }[];
    })
  | (EventBase & {
      readonly kind: "agent" | "thinking" | "activity" | "notice" | "error" | "cost";
      readonly text: string;
    });

export interface AgentFile {
  readonly id: string;
  readonly name: string;
  readonly mediaType: string;
  readonly kind: AgentFileKind;
  readonly size: number;
  readonly pages: number | null;
  readonly addedAt: number;
  readonly sent: boolean;
  readonly warning: string | null;
}

export interface AgentDraft {
  readonly strategy: Readonly<Record<string, unknown>>;
  readonly valid: boolean;
  readonly issues: readonly { readonly path: string; readonly message: string }[];
  readonly lines: readonly string[];
  readonly strategyType: StrategyType | null;
  readonly updatedAt: number;
  readonly version: number | null;
}

export interface StrategyPoint {
  readonly id: string;
  readonly topic: string;
  readonly words: string;
  readonly source: {
    readonly file: string | null;
    readonly page: number | null;
    readonly message: number | null;
  };
  readonly status: PointStatus;
  readonly rules: readonly string[];
  readonly note: string;
}

export interface AgentState {
  readonly strategyId: string;
  readonly name: string;
  readonly model: string;
  readonly events: readonly AgentEvent[];
  readonly files: readonly AgentFile[];
  readonly draft: AgentDraft | null;
  readonly points: readonly StrategyPoint[];
  readonly questions: { readonly id: string; readonly items: readonly QuestionItem[] } | null;
  readonly turn: {
    readonly status: TurnStatus;
    readonly phase: string;
    readonly startedAt: number | null;
    readonly error: string | null;
  };
  readonly readiness: { readonly ready: boolean; readonly blocking: readonly string[] };
  readonly cost: {
    readonly calls: number;
    readonly costUsd: number;
    readonly inputTokens: number;
    readonly outputTokens: number;
  };
  readonly versions: readonly {
    readonly version: number;
    readonly status: VersionStatus;
    readonly lockedAt: number | null;
    readonly changeNote: string;
  }[];
  readonly limits: {
    readonly maxFileBytes: number;
    readonly maxTotalBytes: number;
    readonly accept: readonly string[];
  };
}

const texts = listOf(text);
const numberOrNull = orNull(number);
const textOrNull = orNull(text);

export function readQuestionItem(value: unknown): QuestionItem {
  return {
    header: text(field(value, "header")),
    question: text(field(value, "question")),
    options: array(field(value, "options")).map((option) => ({
      label: text(field(option, "label")),
      description: text(field(option, "description")),
    })),
    multiSelect: flag(field(value, "multiSelect")),
    points: texts(field(value, "points")),
  };
}

export function readAgentEvent(value: unknown): AgentEvent {
  const base = { id: number(field(value, "id")), at: number(field(value, "at")) };
  const kind = agentEventKind(field(value, "kind"));
  switch (kind) {
    case "trader":
      return {
        ...base,
        kind,
        label: text(field(value, "label")),
        text: text(field(value, "text")),
        files: optionalField(value, "files", texts, []),
      };
    case "questions":
      return {
        ...base,
        kind,
        questionsId: text(field(value, "questionsId")),
        items: listOf(readQuestionItem)(field(value, "items")),
      };
    case "answers":
      return {
        ...base,
        kind,
        label: optionalField(value, "label", text, null),
        items: array(field(value, "items")).map((item) => ({
          question: text(field(item, "question")),
          answer: text(field(item, "answer")),
        })),
      };
    default:
      return { ...base, kind, text: text(field(value, "text")) };
  }
}

export function readAgentFile(value: unknown): AgentFile {
  return {
    id: text(field(value, "id")),
    name: text(field(value, "name")),
    mediaType: text(field(value, "mediaType")),
    kind: agentFileKind(field(value, "kind")),
    size: number(field(value, "size")),
    pages: numberOrNull(field(value, "pages")),
    addedAt: number(field(value, "addedAt")),
    sent: flag(field(value, "sent")),
    warning: textOrNull(field(value, "warning")),
  };
}

function readDraft(value: unknown): AgentDraft {
  const strategy = field(value, "strategy");
  if (!isPlainObject(strategy)) throw unexpected("stratégie du brouillon attendue");
  return {
    strategy,
    valid: flag(field(value, "valid")),
    issues: array(field(value, "issues")).map((issue) => ({
      path: text(field(issue, "path")),
      message: text(field(issue, "message")),
    })),
    lines: texts(field(value, "lines")),
    strategyType: strategyTypeOrNull(field(value, "strategyType")),
    updatedAt: number(field(value, "updatedAt")),
    version: numberOrNull(field(value, "version")),
  };
}

function readPoint(value: unknown): StrategyPoint {
  const source = field(value, "source");
  return {
    id: text(field(value, "id")),
    topic: text(field(value, "topic")),
    words: text(field(value, "words")),
    source: {
      file: textOrNull(field(source, "file")),
      page: numberOrNull(field(source, "page")),
      message: numberOrNull(field(source, "message")),
    },
    status: pointStatus(field(value, "status")),
    rules: texts(field(value, "rules")),
    note: text(field(value, "note")),
  };
}

export function readAgentState(value: unknown): AgentState {
  const turn = field(value, "turn");
  const readiness = field(value, "readiness");
  const cost = field(value, "cost");
  const limits = field(value, "limits");
  const questions = field(value, "questions");
  return {
    strategyId: text(field(value, "strategyId")),
    name: text(field(value, "name")),
    model: text(field(value, "model")),
    events: listOf(readAgentEvent)(field(value, "events")),
    files: listOf(readAgentFile)(field(value, "files")),
    draft: orNull(readDraft)(field(value, "draft")),
    points: listOf(readPoint)(field(value, "points")),
    questions:
      questions === null
        ? null
        : {
            id: text(field(questions, "id")),
            items: listOf(readQuestionItem)(field(questions, "items")),
          },
    turn: {
      status: turnStatus(field(turn, "status")),
      phase: text(field(turn, "phase")),
      startedAt: numberOrNull(field(turn, "startedAt")),
      error: textOrNull(field(turn, "error")),
    },
    readiness: {
      ready: flag(field(readiness, "ready")),
      blocking: texts(field(readiness, "blocking")),
    },
    cost: {
      calls: number(field(cost, "calls")),
      costUsd: number(field(cost, "costUsd")),
      inputTokens: number(field(cost, "inputTokens")),
      outputTokens: number(field(cost, "outputTokens")),
    },
    versions: array(field(value, "versions")).map((version) => ({
      version: number(field(version, "version")),
      status: versionStatus(field(version, "status")),
      lockedAt: numberOrNull(field(version, "lockedAt")),
      changeNote: text(field(version, "changeNote")),
    })),
    limits: {
      maxFileBytes: number(field(limits, "maxFileBytes")),
      maxTotalBytes: number(field(limits, "maxTotalBytes")),
      accept: texts(field(limits, "accept")),
    },
  };
}
