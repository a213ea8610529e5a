import { isAbortError } from "../../foundation/abort";
import type {
  AiTask,
  Check,
  Indicator,
  IndicatorKind,
  Interval,
  Issue,
  ProfileContent,
} from "./profileRecords";

/** JSON with object keys sorted, so two spellings of one content compare equal. */
export function canonicalText(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) => {
    if (v === null || typeof v !== "object" || Array.isArray(v)) return v;
    const sorted: Record<string, unknown> = {};
    for (const key of Object.keys(v).sort()) sorted[key] = (v as Record<string, unknown>)[key];
    return sorted;
  });
}

export function sameContent(a: unknown, b: unknown): boolean {
  return canonicalText(a) === canonicalText(b);
}

/** The issue messages of one field, its path written from the content (the `content.` prefix dropped). */
export function fieldIssues(issues: readonly Issue[], path: string): string[] {
  return issues
    .filter((issue) => issue.path.replace(/^content\./u, "") === path)
    .map((issue) => issue.message);
}

export function withoutPrefix(issues: readonly Issue[]): Issue[] {
  return issues.map((issue) => ({ ...issue, path: issue.path.replace(/^content\.?/u, "") }));
}

/**
 * Validates the latest value `delayMs` after the last change; a newer request aborts the one in
 * flight, so only the answer to the latest content is ever reported.
 */
export class DebouncedValidation<T, R> {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private controller: AbortController | null = null;

  constructor(
    private readonly run: (value: T, signal: AbortSignal) => Promise<R>,
    private readonly onResult: (result: R) => void,
    private readonly onError: (error: unknown) => void,
    private readonly delayMs = 300,
  ) {}

  request(value: T) {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.controller?.abort();
      const controller = new AbortController();
      this.controller = controller;
      this.run(value, controller.signal).then(
        (result) => {
          if (!controller.signal.aborted) this.onResult(result);
        },
        (error: unknown) => {
          if (!controller.signal.aborted && !isAbortError(error)) this.onError(error);
        },
      );
    }, this.delayMs);
  }

  dispose() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.controller?.abort();
    this.controller = null;
  }
}

export const LOCKED_AI = "Version verrouillée : crée une nouvelle version pour demander à l'IA.";
export const FIELD_ISSUES = "Corrige d'abord les champs signalés : l'IA lit le profil enregistré.";
export const SAVE_RUNNING =
  "Enregistrement en cours : l'IA lira le profil une fois enregistré, redemande-lui dans un instant.";
export const RULES_PENDING =
  "Réponds d'abord aux questions en attente : l'IA s'en sert pour écrire les règles.";
export const NO_ENTRY_RULE =
  "Valide d'abord au moins une règle d'entrée : l'IA ne traduit en déclencheurs que les règles d'entrée validées.";

export function questionsPending(n: number): string {
  return n <= 1
    ? "Réponds d'abord à la question de l'IA, ou supprime celles qui ne servent pas : elle relira tes réponses avant d'en poser d'autres."
    : `Réponds d'abord aux ${n} questions de l'IA, ou supprime celles qui ne servent pas : elle relira tes réponses avant d'en poser d'autres.`;
}

export function pendingQuestions(content: ProfileContent): number {
  return content.guide.clarifications.filter((c) => c.askedBy === "ai" && c.answer.trim() === "")
    .length;
}

export function validatedEntryRules(content: ProfileContent): number {
  return content.guide.rules.filter(
    (r) => r.status === "validated" && (r.kind === "entry_long" || r.kind === "entry_short"),
  ).length;
}

/** Why an AI step cannot run now, or null. */
export function aiRefusal(
  task: AiTask,
  state: { locked: boolean; hasIssues: boolean; saving: boolean; content: ProfileContent },
): string | null {
  if (state.locked) return LOCKED_AI;
  if (state.saving) return SAVE_RUNNING;
  if (state.hasIssues) return FIELD_ISSUES;
  const pending = pendingQuestions(state.content);
  if (task === "questions" && pending > 0) return questionsPending(pending);
  if (task === "rules" && pending > 0) return RULES_PENDING;
  if (task === "triggers" && validatedEntryRules(state.content) === 0) return NO_ENTRY_RULE;
  return null;
}

export type LockNote = { text: string; ready: boolean };

/** The lock's sentence: what still stands in its way. */
export function lockNote(state: {
  unsaved: boolean;
  checks: readonly Check[];
  running: boolean;
}): LockNote {
  if (state.unsaved)
    return { text: "Enregistre d'abord tes modifications (Ctrl+S).", ready: false };
  if (!state.running && state.checks.length > 0 && state.checks.every((c) => c.ok)) {
    return { text: "Tout est prêt : la version peut être verrouillée.", ready: true };
  }
  return { text: "La version se verrouille quand la liste ci-dessous est complète.", ready: false };
}

/** The readiness list the editor shows: the validation's when it has one, its backtest check set from the fingerprints. */
export function shownReadiness(
  versionChecks: readonly Check[],
  validated: readonly Check[] | null,
): Check[] {
  return [...(validated ?? versionChecks)];
}

export function newIndicator(kind: IndicatorKind, interval: Interval): Indicator {
  if (kind === "bollinger") return { kind, interval, period: 20, stddev: 2 };
  if (kind === "macd") return { kind, interval, fast: 12, slow: 26, signal: 9 };
  if (kind === "rsi" || kind === "atr") return { kind, interval, period: 14 };
  return { kind, interval, period: 20 };
}

export type StepState = "fait" | "en cours" | "à faire" | "facultatif" | "bientôt";

/** The alignment procedure's steps with their state, read from the content and the version. */
export function procedureSteps(input: {
  content: ProfileContent;
  locked: boolean;
  fingerprint: string;
  passed: readonly string[];
  backtested: readonly string[];
  running: AiTask | null;
}) {
  const { content } = input;
  const g = content.guide;
  const described = g.summary.trim() !== "" && content.frame.markets.length > 0;
  const asked = g.clarifications.some((c) => c.askedBy === "ai");
  const reworded = g.rules.some((r) => r.origin === "ai") || validatedEntryRules(content) > 0;
  const state = (done: boolean, task?: AiTask): StepState =>
    task !== undefined && input.running === task ? "en cours" : done ? "fait" : "à faire";
  return [
    {
      title: "Décrire",
      text: "Le cadre, la stratégie dans tes mots, les règles, les données, des exemples.",
      state: state(described),
    },
    {
      title: "Les questions de l'IA",
      text: "Elle repère ce qui est flou et te le demande ; elle ne tranche jamais à ta place.",
      state: state(asked && pendingQuestions(content) === 0, "questions"),
      task: "questions" as const,
    },
    {
      title: "La reformulation",
      text: "Elle réécrit ta stratégie en règles numérotées ; tu valides, corriges ou rejettes chacune.",
      state: state(reworded, "rules"),
      task: "rules" as const,
    },
    {
      title: "Les déclencheurs",
      text: "L'IA traduit tes règles d'entrée en conditions que le moteur vérifie seul ; elle n'est ensuite interrogée que quand l'une d'elles est remplie. Sans eux, elle l'est à chaque pas.",
      state:
        input.running === "triggers"
          ? ("en cours" as const)
          : g.triggers.some((t) => t.status === "validated")
            ? ("fait" as const)
            : ("facultatif" as const),
      task: "triggers" as const,
    },
    {
      title: "L'épreuve",
      text: "Vous décidez tous les deux sur 8 situations passées, toi d'abord, à l'aveugle (vue Épreuve).",
      state: state(input.passed.includes(input.fingerprint)),
    },
    {
      title: "Le score d'accord",
      text: "La part d'accord et la constance de l'IA : une indication, rattachée à l'empreinte du contenu éprouvé.",
      state: state(input.passed.includes(input.fingerprint)),
    },
    {
      title: "Le backtest",
      text: "L'IA applique ta stratégie à une période passée (vue Backtest) ; une version ne se verrouille qu'après au moins un backtest.",
      state: state(input.backtested.includes(input.fingerprint)),
    },
    {
      title: "Le verrou",
      text: "La version est figée par son empreinte ; la modifier crée une nouvelle version.",
      state: state(input.locked),
    },
  ];
}
