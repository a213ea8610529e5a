import { useEffect, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { SegmentedControl } from "../kit/SegmentedControl";
import { TypingText } from "../kit/TypingText";
import { firedDetail, firedText } from "./firedLine";
import { neighbours } from "./reportDays";
import { BLOCK_LABELS, newsLine, readableNews, shortLine } from "./reportLines";
import {
  allSources,
  anchorOf,
  type ContentsEntry,
  contents,
  type MarketSection,
  marketModeAvailable,
  marketSections,
  priceText,
  type ReportMode,
} from "./reportMarkets";
import { listReports, markReportRead, readRoutineReport } from "./routineCalls";
import { zoneCity } from "./routineForm";
import { clock, direction, frenchDecimal, fullDate, signedPct } from "./routineFormats";
import type {
  AgendaEvent,
  ReportBlock,
  ReportSource,
  RoutineReport,
  RoutineReportSummary,
} from "./routineRecords";

/** The most reports a routine keeps in the list the service answers. */
const SIBLINGS_LIMIT = 400;

const UNAVAILABLE: Record<string, string> = {
  variations: "Variations indisponibles",
  previous_session: "Session précédente indisponible",
  key_levels: "Niveaux clés indisponibles",
  volatility: "Volatilité indisponible",
  funding: "Funding indisponible",
  open_interest: "Open interest et volume indisponibles",
  news: "Actualités indisponibles",
  agenda: "Agenda indisponible",
  summary: "Résumé indisponible",
};
const NOTHING: Record<string, string> = {
  news: "aucune actualité pour ces marchés sur la période.",
  agenda: "aucun événement économique sur la période.",
  summary: "pas de résumé pour ce rapport.",
};
const COLUMNS: Record<string, [string, string, boolean][]> = {
  variations: [
    ["price", "Prix", false],
    ["change1hPct", "1 h", true],
    ["change24hPct", "24 h", true],
    ["change7dPct", "7 j", true],
  ],
  previous_session: [
    ["high", "Plus haut", false],
    ["low", "Plus bas", false],
    ["close", "Clôture", false],
    ["closeInRangePct", "Dans le range", false],
  ],
  key_levels: [
    ["price", "Prix", false],
    ["previousDayHigh", "Plus haut de la veille", false],
    ["previousDayLow", "Plus bas de la veille", false],
    ["previousWeekHigh", "Plus haut de la semaine précédente", false],
    ["previousWeekLow", "Plus bas de la semaine précédente", false],
    ["dayOpen", "Ouverture du jour", false],
    ["weekOpen", "Ouverture de la semaine", false],
    ["swingHigh", "Sommet récent au-dessus", false],
    ["swingLow", "Creux récent en dessous", false],
  ],
  volatility: [
    ["averageRangePct", "Amplitude moyenne (14 j)", false],
    ["todayRangePct", "Amplitude du jour", false],
    ["todayVsAveragePct", "Jour / moyenne", false],
  ],
  funding: [
    ["hourlyPct", "Par heure", false],
    ["annualizedPct", "Sur un an", false],
  ],
  open_interest: [
    ["openInterest", "Open interest", false],
    ["openInterestUsd", "Valeur", false],
    ["volumeUsd", "Volume 24 h", false],
  ],
};
const PERCENT = new Set([
  "closeInRangePct",
  "averageRangePct",
  "todayRangePct",
  "todayVsAveragePct",
  "hourlyPct",
  "annualizedPct",
]);

/** Blocks with the summary first, then in block order. */
export function orderedBlocks(blocks: readonly ReportBlock[]): ReportBlock[] {
  return [...blocks.filter((b) => b.id === "summary"), ...blocks.filter((b) => b.id !== "summary")];
}

function Cell({
  value,
  column,
  change,
}: {
  value: string | null | undefined;
  column: string;
  change: boolean;
}) {
  if (value === null || value === undefined)
    return <td title="Le code n'avait pas les données pour le calculer.">—</td>;
  if (change) {
    const d = direction(value);
    return (
      <td className={`routines-change ${d}`}>
        {d === "up" ? "▲ " : d === "down" ? "▼ " : ""}
        {signedPct(value)}
      </td>
    );
  }
  if (column === "volumeUsd" || column === "openInterestUsd")
    return <td>{frenchDecimal(value, 0)}&nbsp;$</td>;
  return (
    <td>
      {frenchDecimal(value)}
      {PERCENT.has(column) ? "\u00a0%" : ""}
    </td>
  );
}

function SourcesLine({ sources }: { sources: readonly ReportSource[] }) {
  if (sources.length === 0) return null;
  const names = [...new Set(sources.map((s) => s.name))];
  const times = sources.map((s) => s.asOfMs).filter((t): t is number => t !== null);
  const when =
    times.length === 0
      ? " · non relevées"
      : Math.min(...times) === Math.max(...times)
        ? ` · relevé à ${clock(times[0] ?? 0)}`
        : ` · relevé de ${clock(Math.min(...times))} à ${clock(Math.max(...times))}`;
  return (
    <p
      className="routines-sources"
      title={sources
        .map(
          (s) =>
            `${s.name} · ${s.detail} · ${s.asOfMs === null ? "non relevée" : `relevé à ${clock(s.asOfMs)}`}`,
        )
        .join("\n")}
    >
      {names.length > 1 ? "Sources : " : "Source : "}
      {names.map((name, i) => {
        const web = sources.find((s) => s.name === name && s.url !== null)?.url;
        return (
          <span key={name}>
            {i > 0 ? ", " : ""}
            {web ? (
              <a href={web} target="_blank" rel="noopener noreferrer">
                {name}
              </a>
            ) : (
              name
            )}
          </span>
        );
      })}
      {when}
    </p>
  );
}

/** Each block's method, shown as its title's tooltip. */
const METHOD_NOTES: Record<string, string> = {
  variations:
    "Prix : le prix mark d'Hyperliquid au moment du rapport. 1 h et 7 j : contre la clôture des bougies d'il y a 1 h et 7 j. 24 h : contre le prix de référence d'Hyperliquid (prevDayPx), d'environ 24 h plus tôt, mis à jour par paliers.",
  previous_session: "Dans le range : 0 % au plus bas de la session, 100 % à son plus haut.",
  key_levels:
    "Veille et ouverture du jour : jour UTC ; la semaine commence le lundi à 00:00 UTC ; sommet et creux récents : bougies d'une heure.",
  volatility:
    "Amplitude moyenne : l'amplitude vraie (ATR) moyenne des 14 derniers jours UTC terminés, en % du prix. Amplitude du jour : du plus bas au plus haut depuis 00:00 UTC, en % de l'ouverture du jour. Jour / moyenne : 50 % veut dire la moitié de l'amplitude d'un jour habituel.",
  funding: "Positif : les longs paient les shorts ; négatif : l'inverse.",
  open_interest:
    "Open interest : les positions ouvertes sur le marché, en unités du marché, et leur valeur au prix mark, calculée par le code. Volume 24 h : celui qu'Hyperliquid publie avec le marché (dayNtlVlm), en dollars, sur les 24 dernières heures glissantes.",
  summary:
    "Écrit par l'IA à partir des seuls chiffres et actualités de ce rapport ; chaque nombre est vérifié par le code avant d'être gardé.",
};

const IMPORTANCE_LABELS = { low: "faible", medium: "moyenne", high: "forte" } as const;
const NOT_READ_BY_AI =
  "Les conditions de cet éditeur interdisent à une IA de lire ses titres : le résumé est écrit sans cette actualité.";

function NewsShortLine({ block, zone }: { block: ReportBlock; zone: string }) {
  const line = newsLine(block, zone);
  return (
    <>
      {line.lead}
      {line.items.map((n, i) => (
        <span key={`${n.url}-${n.title}-${n.tail}`}>
          {i > 0 ? " · " : ""}
          <a href={n.url} target="_blank" rel="noopener noreferrer">
            {n.title}
          </a>
          {n.tail}
        </span>
      ))}
      {line.rest}
    </>
  );
}

function NewsList({ block, zone }: { block: ReportBlock; zone: string }) {
  const { items, setAside } = readableNews(block);
  if (block.status === "unavailable") return null;
  return (
    <>
      {items.length === 0 && setAside === 0 && <p>{NOTHING.news}</p>}
      {items.length > 0 && (
        <ul className="routines-news">
          {items.map((n) => (
            <li key={`${n.source}-${n.publishedMs}-${n.title}`}>
              <a href={n.url ?? undefined} target="_blank" rel="noopener noreferrer">
                {n.title}
              </a>
              <span className="routines-note">
                {" "}
                {n.source} · {clock(n.publishedMs, zone)}
                {n.assets.length ? ` · ${n.assets.join(", ")}` : ""}
                {!n.aiInput && <span title={NOT_READ_BY_AI}> · non lu par l'IA</span>}
              </span>
            </li>
          ))}
        </ul>
      )}
      {setAside > 0 && (
        <p className="routines-note">
          {setAside} {setAside > 1 ? "actualités écartées" : "actualité écartée"} : son lien vers la
          source ne s'ouvre pas.
        </p>
      )}
    </>
  );
}

function AgendaRow({ event, zone }: { event: AgendaEvent; zone: string }) {
  return (
    <li>
      <strong>{event.timeMs === null ? "Journée" : clock(event.timeMs, zone)}</strong>{" "}
      {event.country} {event.name}
      {event.importance && ` · importance ${IMPORTANCE_LABELS[event.importance]}`}
      <br />
      Prévu : {event.forecast ?? "—"} · Précédent : {event.previous ?? "—"} · Publié :{" "}
      {event.actual ?? "pas encore"}
      <br />
      Source :{" "}
      {event.url ? (
        <a href={event.url} target="_blank" rel="noopener noreferrer">
          {event.source}
        </a>
      ) : (
        event.source
      )}
    </li>
  );
}

function AgendaList({ block, zone }: { block: ReportBlock; zone: string }) {
  if (block.status === "unavailable") return null;
  if (block.events.length === 0) return <p>{NOTHING.agenda}</p>;
  return (
    <ul className="routines-agenda">
      {block.events.map((e) => (
        <AgendaRow key={`${e.timeMs}-${e.country}-${e.name}`} event={e} zone={zone} />
      ))}
    </ul>
  );
}

function BlockView({
  block,
  typing,
  zone,
  anchor,
}: {
  block: ReportBlock;
  typing: boolean;
  zone: string;
  anchor: string;
}) {
  const label = BLOCK_LABELS[block.id] ?? block.id;
  const columns = COLUMNS[block.id];
  return (
    <section className="routines-block" aria-label={label} id={anchor} tabIndex={-1}>
      <h3 title={METHOD_NOTES[block.id]}>
        {label}
        {block.status !== "ok" && (
          <span className="routines-mark">
            {" "}
            · {block.status === "partial" ? "partiel" : "indisponible"}
          </span>
        )}
      </h3>
      {block.status === "unavailable" ? (
        <p>
          {UNAVAILABLE[block.id]}
          {block.note ? ` : ${block.note}.` : "."}
        </p>
      ) : (
        block.note && <p className="routines-note">{block.note}.</p>
      )}
      {block.id === "summary" && block.status !== "unavailable" && (
        <>
          {block.lines.length === 0 && <p>{NOTHING.summary}</p>}
          {block.lines.map((line) =>
            typing ? <TypingText key={line} as="p" text={line} /> : <p key={line}>{line}</p>,
          )}
          <p className="routines-note">
            Écrit par l'IA{block.model ? ` (${block.model})` : ""} à partir des chiffres de ce
            rapport, vérifié par le code.
          </p>
        </>
      )}
      {block.id === "news" && <NewsList block={block} zone={zone} />}
      {block.id === "agenda" && <AgendaList block={block} zone={zone} />}
      {columns && block.rows.length > 0 && (
        <table>
          <thead>
            <tr>
              <th>Marché</th>
              {columns.map(([key, head]) => (
                <th key={key}>
                  {block.id === "previous_session" &&
                  key === "close" &&
                  block.extra.complete === false
                    ? "Dernière clôture 5 min"
                    : head}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {block.rows.map((row) => (
              <tr key={row.asset}>
                <th scope="row">{row.asset}</th>
                {columns.map(([key, , change]) => (
                  <Cell key={key} value={row[key]} column={key} change={change} />
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <SourcesLine sources={block.sources} />
    </section>
  );
}

/** "Dans ce rapport": each entry moves the reading to its place. */
function ReportContents({ entries }: { entries: readonly ContentsEntry[] }) {
  return (
    <nav className="routines-contents" aria-label="Dans ce rapport">
      <h3>Dans ce rapport</h3>
      <ul>
        {entries.map((e) => (
          <li key={e.id}>
            <button
              type="button"
              onClick={() => {
                const place = document.getElementById(e.id);
                place?.scrollIntoView({ block: "start" });
                place?.focus({ preventScroll: true });
              }}
            >
              {e.label}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}

/** One market's section in market mode: its price and changes, then what each block says of it. */
function MarketView({
  reportId,
  market,
  zone,
}: {
  reportId: string;
  market: MarketSection;
  zone: string;
}) {
  return (
    <section
      className="routines-block"
      aria-label={market.asset}
      id={anchorOf(reportId, `market-${market.asset}`)}
      tabIndex={-1}
    >
      <h3>
        {market.asset} <span className="routines-note">{priceText(market.price)}</span>
      </h3>
      {market.changes && <p>{market.changes}</p>}
      <dl className="routines-facts">
        {market.facts.map((f) => (
          <div key={f.label}>
            <dt>{f.label}</dt>
            <dd>{f.text}</dd>
          </div>
        ))}
        {market.news !== null && (
          <div>
            <dt>Actualités</dt>
            <dd>
              {market.news.length === 0
                ? "aucune ne le nomme sur la période"
                : market.news.map((n, i) => (
                    <span key={`${n.url}-${n.title}`}>
                      {i > 0 ? " · " : ""}
                      <a href={n.url ?? undefined} target="_blank" rel="noopener noreferrer">
                        {n.title}
                      </a>{" "}
                      <span className="routines-note">
                        ({n.source}, {clock(n.publishedMs, zone)})
                      </span>
                    </span>
                  ))}
            </dd>
          </div>
        )}
      </dl>
    </section>
  );
}

/** A report's body: the missed, skipped, running and failed states, then its blocks. */
export function ReportBody({
  report,
  typing = false,
  now,
}: {
  report: RoutineReport;
  typing?: boolean;
  now: number;
}) {
  const [detail, setDetail] = useState(false);
  const [mode, setMode] = useState<ReportMode>("blocks");
  if (report.kind === "missed")
    return (
      <p>
        Rapport manqué{report.note ? ` : ${report.note}.` : "."} Un rapport manqué n'est pas
        rattrapé : la routine reprend à son prochain déclenchement.
      </p>
    );
  if (report.kind === "skipped")
    return <p>Rapport non exécuté{report.note ? ` : ${report.note}.` : "."}</p>;
  if (report.status === "running")
    return (
      <div role="status">
        <p>
          L'agent prépare le rapport… {Math.max(0, Math.round((now - report.createdMs) / 1000))} s
        </p>
        <p>
          Le code collecte et calcule les chiffres, puis l'IA écrit le résumé, en un seul appel.
        </p>
        <div className="routines-placeholder" />
        <div className="routines-placeholder" />
        <div className="routines-placeholder" />
      </div>
    );
  if (report.status === "failed")
    return <p role="alert">Le rapport a échoué{report.note ? ` : ${report.note}` : ""}.</p>;
  const blocks = orderedBlocks(report.blocks);
  const short = report.length === "short" && !detail;
  const byMarket = mode === "markets" && marketModeAvailable(report);
  const entries = contents(report, byMarket ? "markets" : "blocks");
  const block = (b: ReportBlock) => (
    <BlockView
      key={b.id}
      block={b}
      typing={typing && b.id === "summary"}
      zone={report.timeZone}
      anchor={anchorOf(report.id, b.id)}
    />
  );
  return (
    <div>
      {report.note && <p className="routines-note">{report.note}</p>}
      {report.length === "short" && (
        <p className="routines-hint">
          {short ? "Rapport court : une ligne par bloc." : "Le rapport court, bloc par bloc."}{" "}
          <button type="button" onClick={() => setDetail(!detail)}>
            {short ? "Voir le détail" : "Revenir au rapport court"}
          </button>
        </p>
      )}
      {short && (
        <ul className="routines-short">
          {blocks.map((b) => (
            <li key={b.id}>
              {b.id === "news" ? (
                <NewsShortLine block={b} zone={report.timeZone} />
              ) : (
                shortLine(b, report.timeZone)
              )}
            </li>
          ))}
        </ul>
      )}
      {!short && marketModeAvailable(report) && (
        <SegmentedControl
          label="Lecture du rapport"
          options={[
            { value: "blocks", label: "Par bloc" },
            { value: "markets", label: "Par marché" },
          ]}
          value={mode}
          onChange={setMode}
        />
      )}
      {!short && entries.length > 2 && <ReportContents entries={entries} />}
      {!short && !byMarket && blocks.map(block)}
      {!short && byMarket && (
        <>
          {blocks.filter((b) => b.id === "summary").map(block)}
          {marketSections(report).map((m) => (
            <MarketView key={m.asset} reportId={report.id} market={m} zone={report.timeZone} />
          ))}
          <SourcesLine sources={allSources(report)} />
          {blocks.filter((b) => b.id === "agenda").map(block)}
        </>
      )}
      <p className="routines-foot">
        {report.aiCalls === 0
          ? "Aucun appel à l'IA"
          : `${report.aiCalls} appel${report.aiCalls > 1 ? "s" : ""} à l'IA`}
        {report.aiCostUsd > 0
          ? ` · coût ${report.aiCostUsd.toFixed(report.aiCostUsd < 1 ? 4 : 2)} $`
          : ""}
        {report.finishedMs !== null ? ` · terminé à ${clock(report.finishedMs)}` : ""}
        {report.trial ? " · un essai : ni gardé, ni envoyé" : ""}
      </p>
      <p className="routines-foot">Information générale, pas un conseil en investissement.</p>
      <p className="routines-foot">Les routines informent, elles ne tradent jamais.</p>
    </div>
  );
}

/** One report read from the service: again every 1500 ms while it runs, marked read once seen. */
export function ReportReader({
  id,
  onChanged,
  backLabel,
  onBack,
  onOpen,
  templateLabel,
  now,
}: {
  id: string;
  onChanged: () => void;
  backLabel: string;
  onBack: () => void;
  /** Opens another report of the same routine (its previous or next one). */
  onOpen: (report: RoutineReportSummary) => void;
  templateLabel: (template: string) => string;
  now: number;
}) {
  const [typing, setTyping] = useState(false);
  const seenRunning = useRef(false);
  const marked = useRef(false);
  const poll = usePoll(`routines-report-${id}`, {
    read: (signal) => readRoutineReport(apiClient, id, signal),
    next: (r) => (r.status === "running" ? 1500 : null),
    supersedes: (next, current) => !(current.status !== "running" && next.status === "running"),
  });
  const report = poll.value;
  // The routine's reports, read once, for the previous and next buttons.
  const routineId = report?.routineId ?? null;
  const siblings = usePoll(`routines-siblings-${routineId}`, {
    enabled: routineId !== null,
    retry: false,
    read: (signal) =>
      listReports(apiClient, { routineId: routineId ?? "", limit: SIBLINGS_LIMIT }, signal),
    next: () => null,
  });
  useEffect(() => {
    if (!report) return;
    if (report.status === "running") seenRunning.current = true;
    else if (seenRunning.current) {
      seenRunning.current = false;
      setTyping(true);
      onChanged();
    }
    if (!report.read && !marked.current) {
      marked.current = true;
      markReportRead(apiClient, id).then(
        (r) => {
          poll.offer(r);
          onChanged();
        },
        () => undefined,
      );
    }
  }, [report, id, onChanged, poll]);
  const around = neighbours(siblings.value ?? [], id);
  const shortDate = (ms: number) =>
    new Date(ms).toLocaleDateString("fr-FR", {
      day: "numeric",
      month: "short",
      timeZone: report?.timeZone,
    });
  return (
    <article className="routines-report">
      <button type="button" className="routines-back" onClick={onBack}>
        {" "}
        {backLabel}
      </button>
      {!report && !poll.error && <p>Chargement du rapport…</p>}
      {poll.error !== null && !report && (
        <p role="alert">
          {errorText(poll.error)}{" "}
          <button type="button" onClick={() => void poll.refresh()}>
            Réessayer
          </button>
        </p>
      )}
      {report && (
        <>
          <p className="routines-eyebrow">
            {report.trial ? "Essai · " : ""}
            {templateLabel(report.template)} · {report.firedBy.label}
          </p>
          <h2>{report.routineName || "Rapport"}</h2>
          <p>
            {fullDate(report.createdMs, report.timeZone)} {clock(report.createdMs, report.timeZone)}{" "}
            · {zoneCity(report.timeZone)} · rapport{" "}
            {report.length === "short" ? "court" : "détaillé"}
          </p>
          <p>{report.assets.join(" · ")}</p>
          {["move", "level", "funding"].includes(report.firedBy.kind) && (
            <p className="routines-fired">
              <strong>{firedText(report)}</strong>
              {firedDetail(report.firedBy)}
            </p>
          )}
          {(around.previous || around.next) && (
            <nav className="routines-around" aria-label="Rapports de cette routine">
              {around.previous && (
                <button type="button" onClick={() => around.previous && onOpen(around.previous)}>
                  ← {shortDate(around.previous.createdMs)}
                </button>
              )}
              {around.next && (
                <button type="button" onClick={() => around.next && onOpen(around.next)}>
                  {shortDate(around.next.createdMs)} →
                </button>
              )}
            </nav>
          )}
          <ReportBody report={report} typing={typing} now={now} />
        </>
      )}
    </article>
  );
}
