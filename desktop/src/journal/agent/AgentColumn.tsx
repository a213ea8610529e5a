import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { usePoll } from "../../kit/poller";
import { ThinkingLine } from "../../kit/ThinkingLine";
import { TypingText } from "../../kit/TypingText";
import { agentIsLocal } from "../../maker/privacyText";
import { QuestionBlock } from "../../maker/QuestionBlock";
import { workSummary } from "../../maker/threadItems";
import { counted } from "../journalFigures";
import type { JournalFilters, JournalOverview, ViewSpec } from "../journalRecords";
import { activeFilterCount } from "../journalState";
import { readAgentMemory, rememberConversation, rememberDraft, rememberQuick } from "./agentMemory";
import { agentCostText, agentModelName, agentThreadItems, textPieces } from "./agentThread";
import {
  type AgentMessage,
  applyProposal,
  readAgent,
  sendAgentMessage,
  stopAgent,
} from "./journalAgentCalls";
import {
  type Intent,
  isValidConversation,
  type JournalAgentState,
  supersedesAgent,
} from "./journalAgentRecords";
import { type PrefillOpening, ProposalCard, prefillOpening } from "./ProposalCard";
import { QuickEntry } from "./QuickEntry";
import "../../maker/maker.css";
import "./journalAgent.css";

const POLL_MS = 1500;
const EXAMPLES = [
  "Qu'est-ce qui ressort de mes 3 dernières semaines ?",
  "Montre-moi mes pertes du matin",
  "Qu'est-ce qui revient dans mes notes ?",
];

interface Props {
  readonly active: boolean;
  readonly overview: JournalOverview;
  readonly view: ViewSpec;
  readonly filters: JournalFilters;
  readonly timeZone: string;
  /** The current query's scope, what the next message reads (the agent's last reading before). */
  readonly described: {
    entries: number;
    fromMs: number | null;
    toMs: number | null;
    labels: string[];
  } | null;
  readonly refresh: number;
  /** A request from the rest of the journal to open a conversation (an entry's review), handled once. */
  readonly request?: { conversation: string; seq: number } | null;
  readonly quickOpen: boolean;
  readonly onQuick: (open: boolean) => void;
  readonly onFold: () => void;
  readonly onOpenPrefill: (opening: PrefillOpening) => void;
  readonly onOpenEntry: (entryId: string) => void;
  readonly onNewEntry: () => void;
  readonly onReload: () => void;
  readonly onShowView: (view: ViewSpec, filters: JournalFilters) => void;
  /** Whether the entry editor or a panel is open (a quick entry then waits to open its form). */
  readonly drawerOpen: boolean;
}

function dayMonth(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getDate()).padStart(2, "0")}/${String(d.getMonth() + 1).padStart(2, "0")}`;
}
function stamp(ms: number): string {
  const d = new Date(ms);
  return `${dayMonth(ms)} ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

// A message's pieces keep their place: their position is their key.
type Piece = ReturnType<typeof textPieces>[number];
function keyedPieces(text: string, references: Parameters<typeof textPieces>[1]) {
  return textPieces(text, references).reduce<{ key: string; piece: Piece }[]>((acc, piece) => {
    acc.push({ key: String(acc.length), piece });
    return acc;
  }, []);
}

const INTENT_NAMES: Partial<Record<Intent, string>> = {
  quick_entry: "saisie rapide",
  analyse_captures: "captures à lire",
};

/** The journal agent's column: what it reads, the conversation, and the dock. */
export function AgentColumn(props: Props) {
  const { overview } = props;
  const [conversation, setConversation] = useState(() => {
    const c = readAgentMemory().conversation;
    return c && isValidConversation(c) ? c : "journal";
  });
  const [text, setText] = useState(() => readAgentMemory().drafts[conversation] ?? "");
  const [widen, setWiden] = useState(false);
  const [sending, setSending] = useState(false);
  const [sendError, setSendError] = useState<string | null>(null);
  const [stopping, setStopping] = useState(false);
  // Agent messages already there when the column opened are not typed out again.
  const seen = useRef<number>(Number.POSITIVE_INFINITY);
  const quickSince = useRef<number | null>(null);
  const followed = useRef(false);
  const log = useRef<HTMLDivElement>(null);
  const stick = useRef(true);

  const read = usePoll<JournalAgentState>(`journal-agent-${conversation}`, {
    read: (signal) => readAgent(apiClient, conversation, signal),
    next: (s) => {
      const running = s.turn.status === "running";
      const last = followed.current && !running;
      followed.current = running;
      return running || last ? POLL_MS : null;
    },
    supersedes: supersedesAgent,
    retryMs: POLL_MS,
    retryWhile: ({ value }) => value === undefined || value.turn.status === "running",
    enabled: props.active,
  });
  const state = read.value ?? null;
  if (state && seen.current === Number.POSITIVE_INFINITY)
    seen.current = state.events[state.events.length - 1]?.id ?? 0;
  const running = state?.turn.status === "running";
  const { refresh: reread, offer } = read;

  // biome-ignore lint/correctness/useExhaustiveDependencies: a page refresh reads again
  useEffect(() => {
    void reread();
  }, [props.refresh]);

  const switchTo = (next: string) => {
    rememberConversation(next);
    setConversation(next);
    setText(readAgentMemory().drafts[next] ?? "");
    setSendError(null);
  };

  const handled = useRef(0);
  const request = props.request;
  // biome-ignore lint/correctness/useExhaustiveDependencies: each request is handled once, by its number
  useEffect(() => {
    if (!request || request.seq <= handled.current) return;
    handled.current = request.seq;
    if (isValidConversation(request.conversation)) switchTo(request.conversation);
  }, [request?.seq]);

  // On narrow screens the column covers the page: Escape folds it.
  const { onFold, quickOpen } = props;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !e.defaultPrevented && !quickOpen && window.innerWidth <= 1180)
        onFold();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onFold, quickOpen]);

  // A vanished review falls back to the main conversation.
  useEffect(() => {
    const status = (read.error as { status?: number } | null)?.status;
    if (conversation !== "journal" && (status === 404 || status === 422)) switchTo("journal");
  });

  // The thread keeps to the bottom while the user is near it.
  // biome-ignore lint/correctness/useExhaustiveDependencies: follows each new state
  useEffect(() => {
    const el = log.current;
    if (el && stick.current) el.scrollTop = el.scrollHeight;
  }, [state]);

  // A quick entry whose turn ended without questions opens its prefill at once.
  useEffect(() => {
    if (
      !state ||
      quickSince.current === null ||
      state.turn.status === "running" ||
      props.drawerOpen
    )
      return;
    if (state.pending) return;
    const after = quickSince.current;
    const made = state.events.filter(
      (e) => e.kind === "proposal" && e.id > after && e.proposalKind === "prefill",
    );
    const newest = made[made.length - 1];
    const proposal =
      newest?.kind === "proposal"
        ? state.proposals.find((p) => p.id === newest.proposalId)
        : undefined;
    if (state.turn.status !== "idle") quickSince.current = null;
    if (proposal?.status !== "pending") return;
    quickSince.current = null;
    void applyProposal(apiClient, proposal.id, conversation).then(
      (applied) => {
        offer(applied.agent);
        const opening = prefillOpening(applied.result, proposal.id);
        if (opening) props.onOpenPrefill(opening);
      },
      (e) => setSendError(errorText(e)),
    );
  });

  const send = useCallback(
    async (message: Omit<AgentMessage, "conversation" | "scope">) => {
      setSending(true);
      setSendError(null);
      try {
        const next = await sendAgentMessage(apiClient, {
          ...message,
          conversation,
          scope: {
            view: props.view,
            filters: props.filters,
            widen,
            timeZone: props.timeZone,
            includeStrategies: false,
          },
        });
        offer(next);
        followed.current = true;
        void reread();
        stick.current = true;
        return next;
      } catch (e) {
        setSendError(errorText(e));
        return null;
      } finally {
        setSending(false);
      }
    },
    [conversation, props.view, props.filters, props.timeZone, widen, offer, reread],
  );

  const sendText = async () => {
    const sent = text.trim();
    if (!sent || running || sending || !state?.hasKey) return;
    const intent: Intent = conversation === "journal" ? "chat" : "review";
    const ok = await send({ text: sent, attachments: [], answers: null, intent, entryIds: [] });
    if (ok) {
      setText((t) => (t.trim() === sent ? "" : t));
      rememberDraft(conversation, "");
    }
  };

  const prepareQuick = async (quick: string) => {
    const before = state?.events[state.events.length - 1]?.id ?? 0;
    const ok = await send({
      text: quick.trim(),
      attachments: [],
      answers: null,
      intent: "quick_entry",
      entryIds: [],
    });
    if (ok) {
      quickSince.current = Math.max(before, ok.events[ok.events.length - 1]?.id ?? before);
      rememberQuick("");
      props.onQuick(false);
    }
    return ok !== null;
  };

  const usable = overview.templates.some((t) => !t.archived && t.latest !== null);
  const described = widen
    ? state?.scope?.widen
      ? state.scope
      : null
    : props.described
      ? {
          scope: props.described,
          lowSample: state?.scope?.lowSample ?? false,
          summary: state?.scope?.summary ?? null,
        }
      : (state?.scope ?? null);
  const items = state ? agentThreadItems(state) : [];
  const newestAgent = [...items].reverse().find((i) => i.kind === "agent");
  const model = state ? agentModelName(state.model) : "";
  const hasFilter = activeFilterCount(props.filters) > 0 || props.filters.text !== "";

  return (
    <aside className="journal-agent" aria-label="Agent du journal">
      <header className="journal-agent__head">
        {conversation === "journal" ? (
          <>
            <h2>Agent</h2>
            {usable && (
              <button type="button" onClick={() => props.onQuick(true)}>
                Saisie rapide
              </button>
            )}
          </>
        ) : (
          <>
            <h2>Revue</h2>
            <button type="button" onClick={() => switchTo("journal")}>
              Revenir au journal
            </button>
          </>
        )}
        <button
          type="button"
          aria-label="Replier l'agent"
          title="Replier l'agent"
          onClick={props.onFold}
        >
          ⟩
        </button>
      </header>
      <section className="journal-agent__scope">
        <p className="journal-agent__hint">
          Ce que l'agent lit à ton prochain message : la vue et les filtres affichés, ou tout le
          journal. Il ne lit rien d'autre.
        </p>
        <p>
          {!described
            ? "Lit : …"
            : described.scope.entries === 0
              ? "Lit : aucune entrée"
              : `Lit : ${counted(described.scope.entries, "entrée")}${
                  described.scope.fromMs !== null && described.scope.toMs !== null
                    ? ` · ${dayMonth(described.scope.fromMs)} → ${dayMonth(described.scope.toMs)}`
                    : ""
                }`}
        </p>
        <p className="journal-agent__labels">
          {widen
            ? "Tout le journal"
            : described && described.scope.labels.length > 0
              ? described.scope.labels.join(" · ")
              : "Sans filtre : tout le journal"}
        </p>
        {described?.lowSample && (described.summary?.trades ?? 0) > 0 && (
          <p>{`⚠ échantillon faible · ${counted(described.summary?.withR ?? 0, "trade")} avec un R`}</p>
        )}
        {(widen || hasFilter) && (
          <button type="button" className="journal-agent-link" onClick={() => setWiden((w) => !w)}>
            {widen ? "Revenir à la vue" : "Élargir à tout le journal"}
          </button>
        )}
      </section>
      <div
        className="journal-agent__thread"
        role="log"
        aria-label="Discussion avec l'agent du journal"
        ref={log}
        onScroll={(e) => {
          const el = e.currentTarget;
          stick.current = el.scrollHeight - el.scrollTop - el.clientHeight <= 80;
        }}
      >
        {!state && !read.error && (
          <p className="journal-agent__hint">Chargement de la discussion…</p>
        )}
        {!state && read.error !== null && read.error !== undefined && (
          <p role="alert">
            {errorText(read.error)}{" "}
            <button type="button" onClick={() => void reread()}>
              Réessayer
            </button>
          </p>
        )}
        {state && items.length === 0 && (
          <div className="journal-agent__empty">
            <h3>{conversation === "journal" ? "Demande à l'agent" : "Ta revue, avec l'agent"}</h3>
            <p>
              {conversation === "journal"
                ? "Il lit la vue affichée, et rien d'autre. Il propose, tu valides : une structure, une entrée pré-remplie, un classement en lot, une vue, un brouillon de règle. Ses chiffres viennent du code."
                : "Pose ta question : l'agent dit d'abord ce qu'il lit, reprend les chiffres du code, cite les entrées et te pose ses questions de revue. Cette discussion reste rattachée à l'entrée."}
            </p>
            {conversation === "journal" &&
              EXAMPLES.map((x) => (
                <button
                  key={x}
                  type="button"
                  className="journal-agent-link"
                  onClick={() => setText(x)}
                >
                  {x}
                </button>
              ))}
          </div>
        )}
        {state &&
          items.map((item) => {
            if (item.kind === "user")
              return (
                <div key={item.key} className="journal-agent-msg journal-agent-msg--user">
                  <small>
                    {item.label.startsWith("M") ? "Toi" : item.label}
                    {item.answers.length > 0 ? " · tes réponses" : ""}
                    {INTENT_NAMES[item.intent] ? ` · ${INTENT_NAMES[item.intent]}` : ""} ·{" "}
                    {stamp(item.at)}
                  </small>
                  {item.answers.map((a) => (
                    <p key={a.question} className="journal-agent-msg__answer">
                      {a.question} <strong>{a.answer}</strong>
                    </p>
                  ))}
                  {item.text && <p>{item.text}</p>}
                  <small>{`Portée · ${item.scope.length > 0 ? item.scope.join(" · ") : "tout le journal"}`}</small>
                </div>
              );
            if (item.kind === "agent")
              return (
                <div key={item.key} className="journal-agent-msg journal-agent-msg--agent">
                  {item.first && <small>{`Agent · ${stamp(item.at)}`}</small>}
                  <p>
                    {item === newestAgent &&
                    !item.byCode &&
                    item.id > seen.current &&
                    !item.text.includes("[") ? (
                      <TypingText text={item.text} />
                    ) : (
                      keyedPieces(item.text, item.references).map(({ key, piece }) =>
                        piece.kind === "text" ? (
                          <span key={key}>{piece.text}</span>
                        ) : piece.kind === "entry" ? (
                          <button
                            key={key}
                            type="button"
                            className="journal-agent-ref"
                            title={
                              piece.day
                                ? `Ouvrir l'entrée du ${piece.day} · ${piece.title ?? ""}`
                                : "Ouvrir l'entrée"
                            }
                            onClick={() => props.onOpenEntry(piece.entryId)}
                          >
                            {piece.day ?? "entrée"}
                            <span className="sr-only">
                              {piece.day ? ` (entrée du ${piece.day})` : " (une entrée)"}
                            </span>
                          </button>
                        ) : (
                          <span
                            key={key}
                            className="journal-agent-ref"
                            title="Résultat d'une requête exécutée par le code"
                          >
                            {`Q${piece.n}`}
                            <span className="sr-only">{` (requête ${piece.n})`}</span>
                          </span>
                        ),
                      )
                    )}
                  </p>
                </div>
              );
            if (item.kind === "work")
              return (
                <details key={item.key} className="journal-agent-work">
                  <summary>
                    {workSummary(item.cost, running && item === items[items.length - 1])}
                  </summary>
                  {item.steps.map((s) => (
                    <p key={s.id}>{s.text}</p>
                  ))}
                </details>
              );
            if (item.kind === "proposal") {
              const p = state.proposals.find((x) => x.id === item.proposalId);
              return p ? (
                <ProposalCard
                  key={item.key}
                  proposal={p}
                  conversation={conversation}
                  templateUsable={(id) =>
                    overview.templates.some((t) => t.id === id && !t.archived)
                  }
                  onState={offer}
                  onOpenPrefill={props.onOpenPrefill}
                  onOpenEntry={props.onOpenEntry}
                  onReload={props.onReload}
                  onShowView={(v, f) => {
                    props.onShowView(v, f);
                    if (window.innerWidth <= 760) props.onFold();
                  }}
                />
              ) : null;
            }
            if (item.kind === "questions")
              return (
                <details key={item.key} className="journal-agent-work">
                  <summary>{`${counted(item.items.length, "question")} de l'agent`}</summary>
                  {item.items.map((q) => (
                    <p key={q.question}>{`${q.header} ${q.question}`}</p>
                  ))}
                </details>
              );
            return (
              <p
                key={item.key}
                className={`journal-agent-${item.kind}`}
                role={item.kind === "error" ? "alert" : undefined}
              >
                {item.text}
              </p>
            );
          })}
        {state?.turn.status === "failed" &&
          state.turn.error &&
          state.events[state.events.length - 1]?.kind !== "error" && (
            <p role="alert">{state.turn.error}</p>
          )}
      </div>
      <div className="journal-agent__dock">
        {state && running && state.turn.startedAt !== null && (
          <ThinkingLine
            phase={state.turn.phase}
            startedAt={state.turn.startedAt}
            stopping={stopping}
            onStop={() => {
              setStopping(true);
              stopAgent(apiClient, conversation)
                .then(offer, (e) => setSendError(errorText(e)))
                .finally(() => setStopping(false));
            }}
          />
        )}
        {read.failures >= 3 && read.error !== null && state && (
          <p role="alert">{errorText(read.error)}</p>
        )}
        {sendError && <p role="alert">{sendError}</p>}
        {state && !state.hasKey && (
          <p>
            L'IA de Tavro n'est pas disponible pour l'instant : l'agent ne peut pas répondre. Le
            reste du journal marche sans : tes modèles, tes entrées, tes vues et les chiffres du
            code.
          </p>
        )}
        {state?.pending && !running ? (
          <QuestionBlock
            key={state.pending.id}
            items={state.pending.items}
            chips={null}
            blocked={!state.hasKey}
            sending={sending}
            model={state.model}
            onSend={(answers, message) =>
              void send({
                text: message.trim(),
                attachments: [],
                answers,
                intent: conversation === "journal" ? "chat" : "review",
                entryIds: [],
              })
            }
            onShowPoint={() => {}}
          />
        ) : (
          <form
            className="journal-agent__composer"
            onSubmit={(e) => {
              e.preventDefault();
              void sendText();
            }}
          >
            <textarea
              aria-label="Ton message à l'agent du journal"
              rows={3}
              maxLength={20000}
              value={text}
              placeholder={
                running
                  ? "Tu peux écrire la suite pendant que l'agent travaille…"
                  : conversation !== "journal"
                    ? "Qu'est-ce qui ressort de mes 3 dernières semaines ?"
                    : "Ta question sur le journal…"
              }
              onChange={(e) => {
                setText(e.target.value);
                rememberDraft(conversation, e.target.value);
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.shiftKey) {
                  e.preventDefault();
                  void sendText();
                }
              }}
            />
            <button
              type="submit"
              className="journal-primary"
              disabled={!state?.hasKey || running || sending || text.trim() === ""}
            >
              {sending ? "Envoi…" : "Envoyer"}
            </button>
          </form>
        )}
        {state && (
          <p
            className="journal-agent__cost"
            title={`Coût de l'agent du journal : ${counted(state.cost.calls, "appel")} à ${model}, ${state.cost.inputTokens} tokens en entrée, ${state.cost.outputTokens} en sortie, au tarif de l'API Claude`}
          >
            {agentCostText(state.cost.costUsd)}
          </p>
        )}
        <p className="journal-agent__privacy">
          {state && agentIsLocal(state.model)
            ? `Tes messages et ce que l'agent lit de la vue restent sur cet ordinateur : l'agent simulé (${state.model}) les lit ici, rien ne part sur Internet.`
            : `Les captures que tu fais analyser partent chez Anthropic, avec tes messages et ce que l'agent lit de la vue (${model}) ; rien n'est envoyé sans ton clic.`}
        </p>
      </div>
      {props.quickOpen && (
        <QuickEntry
          hasKey={state?.hasKey ?? overview.hasKey}
          local={state ? agentIsLocal(state.model) : false}
          sending={sending}
          error={sendError}
          onClose={() => props.onQuick(false)}
          onSelf={() => {
            props.onQuick(false);
            props.onNewEntry();
          }}
          onPrepare={prepareQuick}
        />
      )}
    </aside>
  );
}
