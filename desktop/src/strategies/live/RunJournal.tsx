import { useEffect, useState } from "react";
import { errorText } from "../../foundation/errorText";
import type { LiveCalls } from "./liveCalls";
import { eventLine, eventTime, toneParts } from "./liveFormat";
import type { LiveEvent } from "./liveRecords";

const SHOWN = 5;
const PAGE = 100;

export function ToneText({ text }: { text: string }) {
  return (
    <>
      {toneParts(text).map((part, i) =>
        part.tone === null ? (
          // biome-ignore lint/suspicious/noArrayIndexKey: the parts of one fixed text
          <span key={i}>{part.text}</span>
        ) : (
          // biome-ignore lint/suspicious/noArrayIndexKey: the parts of one fixed text
          <span key={i} className={`figure is-${part.tone}`}>
            {part.text}
          </span>
        ),
      )}
    </>
  );
}

/** Events by `seq`, newest first, each once. */
export function mergeEvents(...lists: readonly (readonly LiveEvent[])[]): LiveEvent[] {
  const bySeq = new Map<number, LiveEvent>();
  for (const list of lists) for (const e of list) bySeq.set(e.seq, e);
  return [...bySeq.values()].sort((a, b) => b.seq - a.seq);
}

function EventList({ events, now }: { events: readonly LiveEvent[]; now: number }) {
  return (
    <ol className="live-events">
      {events.map((e) => (
        <li key={e.seq}>
          <time className="figure">{eventTime(e.closeMs ?? e.atMs, now)}</time>{" "}
          <ToneText text={eventLine(e)} />
        </li>
      ))}
    </ol>
  );
}

type Props = { runId: string; events: readonly LiveEvent[]; calls: LiveCalls; now: number };

/** The run's latest decisions, and on demand its whole journal, page by page. */
export function RunJournal({ runId, events, calls, now }: Props) {
  const [opened, setOpened] = useState(false);
  const [pages, setPages] = useState<LiveEvent[]>([]);
  const [next, setNext] = useState<number | null>(null);
  const [joined, setJoined] = useState(true);
  const [reading, setReading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const read = async (before: number | null) => {
    setReading(true);
    setError(null);
    try {
      const page = await calls.events(runId, PAGE, before);
      setPages((current) => {
        const oldest = current.length > 0 ? Math.min(...current.map((e) => e.seq)) : null;
        const newest = page.events.length > 0 ? Math.max(...page.events.map((e) => e.seq)) : null;
        setJoined(oldest === null || newest === null || newest <= oldest + 1);
        return mergeEvents(current, page.events);
      });
      setNext(page.next);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setReading(false);
    }
  };

  // biome-ignore lint/correctness/useExhaustiveDependencies: read once when the journal opens
  useEffect(() => {
    if (opened) void read(null);
  }, [opened]);

  const all = opened ? mergeEvents(pages, events) : events.slice(0, SHOWN);
  return (
    <section className="live-block" aria-labelledby={`live-journal-${runId}`}>
      <h4 id={`live-journal-${runId}`} className="live-block__title">
        {opened ? "Journal du direct" : "Dernières décisions"}
      </h4>
      {all.length === 0 ? (
        <p className="live-hint">
          Rien encore : le journal s'écrit à chaque signal, entrée ou sortie.
        </p>
      ) : (
        <EventList events={opened ? all : all.slice(0, SHOWN)} now={now} />
      )}
      {reading ? <p className="live-hint">Lecture du journal…</p> : null}
      {error !== null ? <p className="live-hint live-hint--warn">{error}</p> : null}
      <div className="live-block__actions">
        {!opened && events.length > SHOWN ? (
          <button type="button" className="kit-link-button" onClick={() => setOpened(true)}>
            Tout le journal du direct
          </button>
        ) : null}
        {opened && next !== null && joined && !reading ? (
          <button type="button" className="kit-link-button" onClick={() => void read(next)}>
            Plus anciens
          </button>
        ) : null}
        {opened ? (
          <button
            type="button"
            className="kit-link-button"
            onClick={() => {
              setOpened(false);
              setPages([]);
              setNext(null);
            }}
          >
            Replier le journal
          </button>
        ) : null}
      </div>
    </section>
  );
}
