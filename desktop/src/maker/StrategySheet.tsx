import { useEffect, useRef, useState } from "react";
import { capitalise } from "../foundation/capitalise";
import { FoldableSection } from "../kit/FoldableSection";
import { byteSize } from "../kit/formats/byteSize";
import { dayMonth, hourMinute } from "../kit/formats/dayTime";
import {
  fileKindLabel,
  issuePlace,
  POINT_STATUSES,
  pointStatusGroup,
  pointStatusLabel,
  strategyTypeDescription,
  strategyTypeName,
} from "../strategies";
import type { AgentState, StrategyPoint } from "./agentRecords";

const GLOW_MS = 1800;
const stamp = (at: number) => `${dayMonth(at)} ${hourMinute(at)}`;
const counted = (n: number, one: string, many = `${one}s`) => `${n} ${n > 1 ? many : one}`;

type Props = {
  state: AgentState;
  /** A request to show a point: its id and a number that changes with each request. */
  pointRequest: { id: string; sequence: number } | null;
  onOpenFile: (fileId: string, page: number | null) => void;
  onShowMessage: (number: number) => void;
  foot: React.ReactNode;
};

/** Marks a section for a moment when what it shows changes. */
function useChangeGlow(signature: string): boolean {
  const [glow, setGlow] = useState(false);
  const first = useRef(true);
  // biome-ignore lint/correctness/useExhaustiveDependencies: the signature is what changes
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    setGlow(true);
    const timer = setTimeout(() => setGlow(false), GLOW_MS);
    return () => clearTimeout(timer);
  }, [signature]);
  return glow;
}

function progressLine(state: AgentState): string {
  const settled = state.points.filter((p) => pointStatusGroup[p.status] === "settled").length;
  const asked = state.questions?.items.length ?? 0;
  const draft = state.draft;
  const problems =
    draft === null ? 0 : draft.valid ? draft.issues.length : Math.max(1, draft.issues.length);
  const parts: string[] = [];
  if (state.points.length > 0) {
    parts.push(
      `${settled} sur ${counted(state.points.length, "élément")} ${settled > 1 ? "réglés" : "réglé"}`,
    );
  }
  if (asked > 0) parts.push(`${counted(asked, "question")} ${asked > 1 ? "posées" : "posée"}`);
  if (problems > 0) parts.push(counted(problems, "problème"));
  return parts.join(" · ");
}

function PointRow({
  point,
  state,
  glowing,
  onOpenFile,
  onShowMessage,
}: {
  point: StrategyPoint;
  state: AgentState;
  glowing: boolean;
} & Pick<Props, "onOpenFile" | "onShowMessage">) {
  const { file, page, message } = point.source;
  const named = file === null ? undefined : state.files.find((item) => item.id === file);
  const sources: React.ReactNode[] = [];
  if (file !== null) {
    sources.push(
      <button
        key="file"
        type="button"
        className="kit-link-button"
        onClick={() => onOpenFile(file, page)}
      >
        {`${named?.name ?? file}${page !== null ? `, p. ${page}` : ""}`}
      </button>,
    );
  }
  if (message !== null) {
    sources.push(
      <button
        key="message"
        type="button"
        className="kit-link-button"
        onClick={() => onShowMessage(message)}
      >
        {`ton message M${message}`}
      </button>,
    );
  }
  return (
    <li className={`maker-point${glowing ? " is-glowing" : ""}`} data-point={point.id}>
      <p className="maker-point__head">
        <span className="figure">{point.id}</span> {point.topic}
        <span className={`maker-point__status is-${pointStatusGroup[point.status]}`}>
          {pointStatusLabel[point.status]}
        </span>
      </p>
      {point.words !== "" ? <p className="maker-point__words">« {point.words} »</p> : null}
      <p className="maker-point__meta">
        {sources.length > 0 ? sources : "sans source"}
        {point.rules.length > 0 ? (
          <span title={point.rules.join("\n")}>{` · ${counted(point.rules.length, "règle")}`}</span>
        ) : null}
      </p>
      {point.note !== "" ? <p className="maker-point__note">{point.note}</p> : null}
    </li>
  );
}

/** "Fiche de la stratégie": the rules, the elements with their sources, the files, the versions. */
export function StrategySheet({ state, pointRequest, onOpenFile, onShowMessage, foot }: Props) {
  const draft = state.draft;
  const root = useRef<HTMLDivElement>(null);
  const [pointsOpen, setPointsOpen] = useState(true);
  const [settledOpen, setSettledOpen] = useState(false);
  const [glowing, setGlowing] = useState<ReadonlySet<string>>(new Set());
  const seenTranslated = useRef<Set<string> | null>(null);

  const rulesGlow = useChangeGlow(JSON.stringify([draft?.lines, draft?.valid, draft?.issues]));
  const pointsGlow = useChangeGlow(JSON.stringify(state.points.map((p) => [p.id, p.status])));
  const filesGlow = useChangeGlow(state.files.map((f) => f.id).join());

  // A point that becomes translated while the sheet is shown glows for a moment.
  useEffect(() => {
    const translated = state.points.filter((p) => p.status === "translated").map((p) => p.id);
    const seen = seenTranslated.current;
    seenTranslated.current = new Set(translated);
    if (seen === null) return;
    const fresh = translated.filter((id) => !seen.has(id));
    if (fresh.length === 0) return;
    setGlowing(new Set(fresh));
    const timer = setTimeout(() => setGlowing(new Set()), GLOW_MS);
    return () => clearTimeout(timer);
  }, [state.points]);

  const pending = state.points.filter((p) => pointStatusGroup[p.status] === "pending");
  const others = state.points.filter((p) => pointStatusGroup[p.status] !== "pending");

  // biome-ignore lint/correctness/useExhaustiveDependencies: acts once per request
  useEffect(() => {
    if (pointRequest === null) return;
    setPointsOpen(true);
    if (others.some((p) => p.id === pointRequest.id)) setSettledOpen(true);
    requestAnimationFrame(() => {
      const row = root.current?.querySelector<HTMLElement>(
        `[data-point="${CSS.escape(pointRequest.id)}"]`,
      );
      if (!row) return;
      row.scrollIntoView({ block: "center", behavior: "smooth" });
      setGlowing(new Set([pointRequest.id]));
      setTimeout(() => setGlowing(new Set()), GLOW_MS);
    });
  }, [pointRequest?.sequence]);

  const tally = POINT_STATUSES.map((status) => ({
    status,
    count: state.points.filter((p) => p.status === status).length,
  })).filter((entry) => entry.count > 0);
  const versionState =
    draft === null
      ? "Pas encore de règles"
      : draft.version === null
        ? "Brouillon, pas encore une version"
        : `Version ${draft.version}, validée et figée`;
  const progress = progressLine(state);
  const row = (point: StrategyPoint) => (
    <PointRow
      key={point.id}
      point={point}
      state={state}
      glowing={glowing.has(point.id)}
      onOpenFile={onOpenFile}
      onShowMessage={onShowMessage}
    />
  );

  return (
    <div ref={root} className="maker-sheet__content">
      <header className="maker-sheet__head">
        <h2 className="maker-sheet__title">Fiche de la stratégie</h2>
        <p className="maker-sheet__state">
          {draft?.strategyType ? (
            <span className="maker-sheet__type" title={strategyTypeDescription[draft.strategyType]}>
              {strategyTypeName[draft.strategyType].toLowerCase()}
            </span>
          ) : null}
          {versionState}
        </p>
        {progress !== "" ? (
          <p
            className="maker-quiet"
            title={
              draft !== null && !draft.valid
                ? "Le moteur ne sait pas encore lire ces règles : l'agent les corrige."
                : undefined
            }
          >
            {progress}
          </p>
        ) : null}
      </header>
      <div className={rulesGlow ? "maker-sheet__section is-glowing" : "maker-sheet__section"}>
        <FoldableSection
          title="Règles"
          meta={draft === null ? undefined : draft.valid ? "lisibles par le moteur" : "à corriger"}
          level={3}
        >
          {draft === null ? (
            <p className="maker-quiet">Elles s'écrivent ici, au fil de la discussion.</p>
          ) : (
            <>
              <p className="maker-quiet">
                {draft.version === null
                  ? "Un brouillon : rien n'est backtesté avant ta validation."
                  : `La version ${draft.version} : une modification fera la version suivante.`}
              </p>
              <p className="maker-quiet">{`Mis à jour le ${stamp(draft.updatedAt)}.`}</p>
              {draft.valid ? (
                <ul className="maker-rule-lines">
                  {draft.lines.map((line, index) => (
                    // biome-ignore lint/suspicious/noArrayIndexKey: lines are shown in their order
                    <li key={index}>{line}</li>
                  ))}
                </ul>
              ) : draft.issues.length === 0 ? (
                <p>Le moteur ne sait pas encore lire ce brouillon ; l'agent le reprend.</p>
              ) : null}
              {draft.issues.length > 0 ? (
                <>
                  <p className="maker-sheet__subhead">
                    {draft.valid ? "À revoir" : "Ce que le moteur refuse"}
                  </p>
                  <ul className="maker-issues">
                    {draft.issues.map((issue) => (
                      <li key={`${issue.path} ${issue.message}`}>
                        {issue.message}{" "}
                        <span className="maker-issues__place">
                          {capitalise(issuePlace(issue.path))}
                        </span>
                      </li>
                    ))}
                  </ul>
                </>
              ) : null}
            </>
          )}
        </FoldableSection>
      </div>
      <div
        className={pointsGlow ? "maker-sheet__section is-glowing" : "maker-sheet__section"}
        title="Chaque élément de ta stratégie, dans tes mots, avec sa source : l'agent les relève en lisant ce que tu lui donnes. Rien de ce que tu dis ne doit se perdre."
      >
        <FoldableSection
          title={`Éléments de ta stratégie · ${state.points.length}`}
          level={3}
          open={pointsOpen}
          onToggle={setPointsOpen}
        >
          {state.points.length === 0 ? (
            <p className="maker-quiet">
              L'agent les relève dans ce que tu lui donnes, chacun avec sa source.
            </p>
          ) : (
            <>
              <p className="maker-tally">
                {tally.map((entry) => (
                  <span key={entry.status}>
                    {pointStatusLabel[entry.status]} <span className="figure">{entry.count}</span>
                  </span>
                ))}
              </p>
              {pending.length > 0 ? (
                <>
                  <p className="maker-sheet__subhead">À régler</p>
                  <ul className="maker-points">{pending.map(row)}</ul>
                </>
              ) : null}
              {others.length > 0 ? (
                pending.length > 0 ? (
                  <>
                    <button
                      type="button"
                      className="kit-link-button"
                      aria-expanded={settledOpen}
                      onClick={() => setSettledOpen(!settledOpen)}
                    >
                      {`${others.length} ${others.length > 1 ? "réglés" : "réglé"}`}
                    </button>
                    {settledOpen ? <ul className="maker-points">{others.map(row)}</ul> : null}
                  </>
                ) : (
                  <>
                    <p className="maker-sheet__subhead">Réglés</p>
                    <ul className="maker-points">{others.map(row)}</ul>
                  </>
                )
              ) : null}
            </>
          )}
        </FoldableSection>
      </div>
      <div className={filesGlow ? "maker-sheet__section is-glowing" : "maker-sheet__section"}>
        <FoldableSection title={`Fichiers · ${state.files.length}`} level={3}>
          {state.files.length === 0 ? (
            <p className="maker-quiet">
              Aucun fichier : le trombone, un glisser-déposer ou une capture collée.
            </p>
          ) : (
            <ul className="maker-files">
              {state.files.map((file) => (
                <li key={file.id}>
                  <button
                    type="button"
                    className="maker-file"
                    onClick={() => onOpenFile(file.id, null)}
                  >
                    <span className="maker-file__name">{file.name}</span>
                    <span className="maker-quiet">
                      {`${fileKindLabel[file.kind]} · ${byteSize(file.size)}${file.pages !== null ? ` · ${file.pages} p.` : ""}`}
                    </span>
                    <span className="maker-quiet">
                      {file.sent ? "lu par l'agent" : "pas encore envoyé"}
                    </span>
                    {file.warning ? (
                      <span className="maker-file__warning">{file.warning}</span>
                    ) : null}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </FoldableSection>
      </div>
      {state.versions.length > 0 ? (
        <FoldableSection title={`Versions · ${state.versions.length}`} level={3}>
          <ul className="maker-versions">
            {state.versions.map((version) => (
              <li key={version.version}>
                <span className="figure">{`v${version.version}`}</span>{" "}
                {version.status === "locked" ? "figée" : "brouillon"}
                {version.lockedAt !== null ? ` · ${stamp(version.lockedAt)}` : ""}
                {version.changeNote !== "" ? (
                  <span className="maker-quiet">{` « ${version.changeNote} »`}</span>
                ) : null}
              </li>
            ))}
          </ul>
        </FoldableSection>
      ) : null}
      <footer className="maker-sheet__foot">{foot}</footer>
    </div>
  );
}
