import { useEffect, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { counted } from "../journalFigures";
import { type JournalFilters, readFilters, readViewSpec, type ViewSpec } from "../journalRecords";
import { readHistory, undoHistory } from "../templates/shapeCalls";
import { applyProposal, dismissProposal } from "./journalAgentCalls";
import type { JournalAgentState, Proposal } from "./journalAgentRecords";

const TITLES: Record<Proposal["kind"], string> = {
  structure: "Structure du journal",
  prefill: "Entrée pré-remplie",
  batch: "Lot de changements",
  view: "Vue",
  rule_draft: "Brouillon de règle",
};

const STALE: Record<Proposal["kind"], string> = {
  structure:
    "Remplacée par une proposition plus récente, ou le journal a changé depuis : rien n'a été fait.",
  prefill:
    "Remplacée par une proposition plus récente, ou le journal a changé depuis : rien n'a été fait.",
  batch:
    "Le journal a changé depuis cette proposition : rien n'a été fait, demande à l'agent de la refaire.",
  view: "Le journal a changé depuis cette proposition : demande à l'agent de la refaire.",
  rule_draft: "Le journal a changé depuis cette proposition : demande à l'agent de la refaire.",
};

export interface PrefillOpening {
  readonly templateId: string;
  readonly eventMs: number;
  readonly values: Record<string, unknown>;
  readonly toConfirm: string[];
  readonly missing: string[];
  readonly tags: string[];
  readonly attachments: string[];
  readonly proposalId: string;
}

type Undo = "unknown" | "undoable" | "undone" | "gone";

function statusMark(p: Proposal, undo: Undo): string {
  if (p.status === "pending") return "À valider";
  if (p.status === "dismissed") return "Écartée";
  if (p.status === "stale") return "Dépassée";
  if (undo === "undone") return "Annulée";
  if (p.kind === "prefill" || p.kind === "view") return "Ouverte";
  if (p.kind === "rule_draft") return "Envoyée";
  return "Appliquée";
}

/** The prefill's entry as the editor takes it, from an apply result or the payload. */
export function prefillOpening(source: unknown, proposalId: string): PrefillOpening | null {
  const o = (source && typeof source === "object" ? source : {}) as Record<string, unknown>;
  const entry = (o.entry && typeof o.entry === "object" ? o.entry : o) as Record<string, unknown>;
  if (typeof entry.templateId !== "string" || typeof entry.eventMs !== "number") return null;
  const list = (v: unknown) =>
    Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
  return {
    templateId: entry.templateId,
    eventMs: entry.eventMs,
    values: (entry.values && typeof entry.values === "object" ? entry.values : {}) as Record<
      string,
      unknown
    >,
    toConfirm: list(o.toConfirm),
    missing: list(o.missing),
    tags: list(entry.tags),
    attachments: list(entry.attachments),
    proposalId,
  };
}

interface Props {
  readonly proposal: Proposal;
  readonly conversation: string;
  /** Whether the prefill's template exists and is not archived. */
  readonly templateUsable: (templateId: string) => boolean;
  readonly onState: (state: JournalAgentState) => void;
  readonly onOpenPrefill: (opening: PrefillOpening) => void;
  readonly onOpenEntry: (entryId: string) => void;
  readonly onReload: () => void;
  /** Shows a proposed view with its filters, in place of the open one. */
  readonly onShowView?: (view: ViewSpec, filters: JournalFilters) => void;
}

/** One proposal of the agent: nothing changes before the user's click. */
export function ProposalCard(props: Props) {
  const { proposal: p } = props;
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [excluded, setExcluded] = useState<ReadonlySet<string>>(new Set());
  const [showAll, setShowAll] = useState(false);
  const [undo, setUndo] = useState<Undo>("unknown");
  const batchId = p.result?.historyBatchId ?? null;

  useEffect(() => {
    if (!batchId) return;
    const controller = new AbortController();
    readHistory(apiClient, { batch: batchId }, controller.signal).then(
      (records) =>
        setUndo(
          records.length === 0
            ? "gone"
            : records.some((r) => r.undoneBy !== null)
              ? "undone"
              : records.some((r) => r.undoable)
                ? "undoable"
                : "gone",
        ),
      () => setUndo("unknown"),
    );
    return () => controller.abort();
  }, [batchId]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const apply = (edits?: unknown) =>
    run(async () => {
      const applied = await applyProposal(apiClient, p.id, props.conversation, edits);
      props.onState(applied.agent);
      if (p.kind === "prefill") {
        const opening = prefillOpening(applied.result, p.id);
        if (opening) props.onOpenPrefill(opening);
      } else if (p.kind === "view") showView(applied.result);
      else props.onReload();
    });
  const showView = (source: unknown) => {
    const o = (source ?? {}) as Record<string, unknown>;
    props.onShowView?.(readViewSpec(o.view), readFilters(o.filters ?? {}));
  };
  const dismiss = () =>
    run(async () => props.onState(await dismissProposal(apiClient, p.id, props.conversation)));
  const undoBatch = () =>
    run(async () => {
      if (!batchId) return;
      const records = await readHistory(apiClient, { batch: batchId });
      const first = records[0];
      if (!first) return;
      await undoHistory(apiClient, first.id);
      setUndo("undone");
      props.onReload();
    });

  const pending = p.status === "pending";
  return (
    <article className="journal-agent-card" aria-label={TITLES[p.kind]}>
      <header>
        <strong>{TITLES[p.kind]}</strong>
        <span className={`journal-agent-card__mark journal-agent-card__mark--${p.status}`}>
          {statusMark(p, undo)}
        </span>
      </header>
      <p>{p.summary}</p>
      {p.status === "stale" && <p className="journal-agent-card__note">{STALE[p.kind]}</p>}
      {p.status === "dismissed" && (
        <p className="journal-agent-card__note">Écartée : rien n'a changé.</p>
      )}
      {p.prefill && <PrefillBody proposal={p} />}
      {p.kind === "view" && <ViewBody preview={p.preview} />}
      {p.batch && (
        <BatchBody
          proposal={p}
          excluded={excluded}
          showAll={showAll}
          onShowAll={() => setShowAll(true)}
          onToggle={(id) =>
            setExcluded((s) => {
              const next = new Set(s);
              if (next.has(id)) next.delete(id);
              else next.add(id);
              return next;
            })
          }
          onOpenEntry={props.onOpenEntry}
        />
      )}
      {p.kind === "batch" && p.status === "applied" && (
        <p className="journal-agent-card__note">
          {undo === "undone"
            ? "Annulée : le journal a retrouvé son état d'avant."
            : `${counted(p.result?.entries ?? 0, "entrée")} ${(p.result?.entries ?? 0) > 1 ? "modifiées" : "modifiée"}, en un lot annulable.`}
          {undo === "undoable" && (
            <button type="button" disabled={busy} onClick={() => void undoBatch()}>
              Annuler
            </button>
          )}
        </p>
      )}
      {error && (
        <p className="journal-agent-card__error" role="alert">
          {error}
        </p>
      )}
      <footer>
        {p.kind === "prefill" &&
          pending &&
          p.prefill &&
          props.templateUsable(p.prefill.templateId) && (
            <button
              type="button"
              className="journal-primary"
              disabled={busy}
              onClick={() => void apply()}
            >
              {busy ? "Ouverture…" : "Ouvrir le formulaire"}
            </button>
          )}
        {p.kind === "prefill" && p.status === "applied" && (
          <button
            type="button"
            title="Un nouveau formulaire avec les mêmes valeurs : si tu as déjà enregistré l'entrée, elle est dans ton journal."
            onClick={() => {
              const opening = prefillOpening(p.payload, p.id);
              if (opening) props.onOpenPrefill(opening);
            }}
          >
            Rouvrir le formulaire
          </button>
        )}
        {p.kind === "batch" && pending && p.batch && (
          <button
            type="button"
            className="journal-primary"
            disabled={busy || p.batch.changes.length - excluded.size === 0}
            onClick={() => void apply(excluded.size > 0 ? { exclude: [...excluded] } : undefined)}
          >
            {`Appliquer les ${counted(p.batch.changes.length - excluded.size, "changement")}`}
          </button>
        )}
        {p.kind === "view" && props.onShowView && (
          <button
            type="button"
            className={pending ? "journal-primary" : undefined}
            disabled={busy}
            onClick={() => (pending ? void apply() : showView(p.payload))}
          >
            Voir
          </button>
        )}
        {pending && (
          <button type="button" disabled={busy} onClick={() => void dismiss()}>
            Écarter
          </button>
        )}
      </footer>
    </article>
  );
}

function rText(r: number): string {
  const s = Math.abs(r).toLocaleString("fr-FR", {
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  });
  return `${r < 0 ? "\u2212" : ""}${s}\u00a0R`;
}

function PrefillBody({ proposal }: { proposal: Proposal }) {
  const pre = proposal.prefill;
  if (!pre) return null;
  const day = pre.eventDay ? `${pre.eventDay.slice(8, 10)}/${pre.eventDay.slice(5, 7)}` : null;
  const asked = pre.fields.filter((f) => f.missing).map((f) => f.label);
  const toConfirm = pre.fields.filter((f) => f.toConfirm).map((f) => f.label);
  const c = pre.computed;
  return (
    <div className="journal-agent-card__prefill">
      <p>
        {pre.templateName}
        {day ? ` · ${day}` : ""}
      </p>
      <dl>
        {pre.fields.map((f) => (
          <div key={f.id}>
            <dt>{f.label}</dt>
            <dd>
              {f.filled ? f.display : "à demander"}
              {f.toConfirm && (
                <em title="Lu sur la capture : confirme-le dans le formulaire"> à confirmer</em>
              )}
            </dd>
          </div>
        ))}
      </dl>
      {c.r !== null && (
        <p>
          {`Calculé par le code : ${rText(c.r)} avant frais`}
          {c.rNet !== null ? ` · ${rText(c.rNet)} après frais` : ""}
          {c.resultPct !== null
            ? ` · ${c.resultPct < 0 ? "\u2212" : "+"}${Math.abs(c.resultPct).toLocaleString("fr-FR", { maximumFractionDigits: 2 })}\u00a0%`
            : ""}
        </p>
      )}
      {toConfirm.length > 0 && <p>{`Lu sur la capture, à confirmer : ${toConfirm.join(", ")}.`}</p>}
      {asked.length > 0 && <p>{`L'agent te demande : ${asked.join(", ")}. Rien n'est deviné.`}</p>}
      <p className="journal-agent-card__note">
        Rien n'est enregistré : tu relis le formulaire, puis tu l'enregistres.
      </p>
    </div>
  );
}

function BatchBody(props: {
  proposal: Proposal;
  excluded: ReadonlySet<string>;
  showAll: boolean;
  onShowAll: () => void;
  onToggle: (entryId: string) => void;
  onOpenEntry: (entryId: string) => void;
}) {
  const batch = props.proposal.batch;
  if (!batch) return null;
  const pending = props.proposal.status === "pending";
  const n = batch.changes.length;
  const shown = props.showAll ? batch.changes : batch.changes.slice(0, 20);
  const dm = (day: string) => `${day.slice(8, 10)}/${day.slice(5, 7)}`;
  const left = props.excluded.size;
  return (
    <div className="journal-agent-card__batch">
      <p>
        {counted(n, "changement")}
        {pending
          ? ", chacun avec sa raison"
          : n > 1
            ? " proposés par l'agent"
            : " proposé par l'agent"}
        {left > 0 ? ` · ${left} ${left > 1 ? "laissés" : "laissé"} de côté` : ""}
      </p>
      <ul>
        {shown.map((c) => (
          <li key={c.entryId}>
            {pending && (
              <input
                type="checkbox"
                aria-label={`Inclure l'entrée du ${dm(c.day)} · ${c.title}`}
                checked={!props.excluded.has(c.entryId)}
                onChange={() => props.onToggle(c.entryId)}
              />
            )}
            <button
              type="button"
              className="journal-agent-link"
              onClick={() => props.onOpenEntry(c.entryId)}
            >
              {`${dm(c.day)} · ${c.title}`}
            </button>
            {c.fields.map((f) => (
              <span
                key={f.fieldId}
              >{`${f.label} : ${String(f.before ?? "—")} → ${String(f.after ?? "—")}`}</span>
            ))}
            {c.tagsAdded.map((t) => (
              <span key={`+${t}`}>{`Étiquette ajoutée : ${t}`}</span>
            ))}
            {c.tagsRemoved.map((t) => (
              <span key={`-${t}`}>{`Étiquette retirée : ${t}`}</span>
            ))}
            <small>{c.reason}</small>
          </li>
        ))}
      </ul>
      {!props.showAll && n > 20 && (
        <button type="button" className="journal-agent-link" onClick={props.onShowAll}>
          {`Voir les ${n - 20} ${n - 20 > 1 ? "autres changements" : "autre changement"}`}
        </button>
      )}
    </div>
  );
}

function ViewBody({ preview }: { preview: unknown }) {
  const o = (preview ?? {}) as { name?: unknown; scope?: { entries?: unknown; labels?: unknown } };
  const entries = typeof o.scope?.entries === "number" ? o.scope.entries : 0;
  const labels = Array.isArray(o.scope?.labels)
    ? o.scope.labels.filter((l) => typeof l === "string")
    : [];
  return (
    <div>
      {typeof o.name === "string" && <p>{o.name}</p>}
      <p>{entries === 0 ? "Aucune entrée" : counted(entries, "entrée")}</p>
      <p className="journal-agent-card__note">
        {labels.length > 0 ? labels.join(" · ") : "Sans filtre : tout le journal"}
      </p>
    </div>
  );
}
