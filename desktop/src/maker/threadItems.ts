import type { AgentEvent, AgentState, QuestionItem } from "./agentRecords";
import { costAmountText } from "./costText";

type TraderEvent = Extract<AgentEvent, { kind: "trader" }>;
type AnswersEvent = Extract<AgentEvent, { kind: "answers" }>;

export type ThreadItem =
  | {
      readonly kind: "user";
      readonly key: string;
      readonly label: string;
      readonly at: number;
      readonly answers: AnswersEvent["items"];
      readonly text: string;
      readonly files: readonly string[];
      /** The message's number, from its label "M{n}", for a point's source. */
      readonly number: number | null;
    }
  | {
      readonly kind: "work";
      readonly key: string;
      readonly steps: readonly {
        readonly id: number;
        readonly kind: string;
        readonly text: string;
      }[];
      readonly cost: string | null;
    }
  | {
      readonly kind: "agent";
      readonly key: string;
      readonly id: number;
      readonly at: number;
      readonly text: string;
      /** The first agent message after a user message carries the avatar. */
      readonly first: boolean;
    }
  | { readonly kind: "notice"; readonly key: string; readonly text: string }
  | { readonly kind: "error"; readonly key: string; readonly text: string }
  | {
      readonly kind: "questions";
      readonly key: string;
      readonly items: readonly QuestionItem[];
    };

interface WorkBuilder {
  kind: "work";
  key: string;
  steps: { id: number; kind: string; text: string }[];
  cost: string | null;
}

function messageNumber(label: string): number | null {
  const match = /^M(\d+)$/u.exec(label);
  return match ? Number(match[1]) : null;
}

/** The conversation log as the thread shows it, in event order. */
export function threadItems(state: AgentState): ThreadItem[] {
  const items: ThreadItem[] = [];
  let work: WorkBuilder | null = null;
  let afterUser = true;
  const events = state.events;
  const pendingId = state.questions?.id ?? null;
  for (let index = 0; index < events.length; index += 1) {
    const event = events[index] as AgentEvent;
    const key = `e${event.id}`;
    if (event.kind === "answers" || event.kind === "trader") {
      let answers: AnswersEvent | null = null;
      let trader: TraderEvent | null = null;
      if (event.kind === "answers") {
        answers = event;
        const following = events[index + 1];
        if (
          following?.kind === "trader" &&
          (event.label === null || event.label === following.label)
        ) {
          trader = following;
          index += 1;
        }
      } else {
        trader = event;
      }
      const label = trader?.label ?? answers?.label ?? "";
      items.push({
        kind: "user",
        key,
        label,
        at: (trader ?? answers)?.at ?? event.at,
        answers: answers?.items ?? [],
        text: trader?.text ?? "",
        files: trader?.files ?? [],
        number: messageNumber(label),
      });
      work = null;
      afterUser = true;
      continue;
    }
    switch (event.kind) {
      case "thinking":
      case "activity":
      case "cost": {
        if (work === null) {
          work = { kind: "work", key, steps: [], cost: null };
          items.push(work);
        }
        if (event.kind === "cost") work.cost = event.text;
        else work.steps.push({ id: event.id, kind: event.kind, text: event.text });
        break;
      }
      case "agent":
        items.push({
          kind: "agent",
          key,
          id: event.id,
          at: event.at,
          text: event.text,
          first: afterUser,
        });
        afterUser = false;
        break;
      case "notice":
        items.push({ kind: "notice", key, text: event.text });
        break;
      case "error":
        items.push({ kind: "error", key, text: event.text });
        break;
      case "questions":
        if (event.questionsId !== pendingId)
          items.push({ kind: "questions", key, items: event.items });
        break;
    }
  }
  return items;
}

function minutesSeconds(seconds: number): string {
  if (seconds < 60) return `${seconds} s`;
  return `${Math.floor(seconds / 60)} min ${String(seconds % 60).padStart(2, "0")} s`;
}

// "3 appels à Claude, 0,012 $, 42 s", or the same from the engine's simulated agent ("au simulateur").
const turnCost = /^(\d+) appel(?:s|\(s\))? (à Claude|au simulateur), (.+), (\d+) s$/u;

/** The line that sums up a work block. */
export function workSummary(cost: string | null, running: boolean): string {
  if (cost === null) return running ? "L'agent travaille…" : "L'agent a réfléchi";
  const match = turnCost.exec(cost);
  if (!match) return cost;
  const [, calls = "0", callee = "", spent = "", seconds = "0"] = match;
  const n = Number(calls);
  // The simulation keeps its name: nothing may read as a call to a real model.
  const to = callee === "au simulateur" ? " au simulateur" : "";
  return `L'agent a travaillé · ${minutesSeconds(Number(seconds))} · ${n} appel${n > 1 ? "s" : ""}${to} · ${costAmountText(spent)}`;
}
