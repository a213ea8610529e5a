import { useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import { dayMonthYear } from "../kit/formats/dayTime";
import type { PollHandle } from "../kit/poller";
import type { AgentState } from "../maker";
import { PointsSection } from "./PointsSection";
import { RuleLines } from "./RuleLines";
import { strategyTypeDescription } from "./strategyLabels";
import { useVersionReads } from "./strategyReads";
import type { StrategyDetail, VersionInfo } from "./strategyRecords";
import { VersionComparison } from "./versions/VersionComparison";
import { VersionsList } from "./versions/VersionsList";

type Props = {
  detail: StrategyDetail;
  conversation: PollHandle<AgentState>;
  onOpenFile: (fileId: string, page: number | null) => void;
};

function statusWord(status: VersionInfo["status"]): string {
  return status === "locked" ? "figée" : "brouillon";
}

export function RulesTab({ detail, conversation, onOpenFile }: Props) {
  const latest = detail.version;
  const [shown, setShown] = useState(latest);
  const [comparing, setComparing] = useState(false);
  const { reads, load } = useVersionReads(detail.strategyId);
  const top = useRef<HTMLElement>(null);
  const versions = [...detail.versions].sort((a, b) => b.version - a.version);
  const info = versions.find((version) => version.version === shown);
  const older = shown !== latest;
  const read = older ? reads.get(shown) : undefined;
  const shownDetail = older ? (read?.kind === "ready" ? read.detail : null) : detail;

  const show = (version: number) => {
    setShown(version);
    setComparing(false);
    if (version !== latest) load(version);
  };

  const headingStatus = older ? (info?.status ?? "locked") : detail.status;
  const typeText = shownDetail?.strategyType
    ? ` ${strategyTypeDescription[shownDetail.strategyType]}`
    : "";

  return (
    <div className="strategy-rules">
      <section ref={top} className="strategy-rules__lines" aria-labelledby="strategy-rules-title">
        <div className="strategy-rules__head">
          <h3
            id="strategy-rules-title"
            title={`Telles que le moteur les applique, mot pour mot.${typeText}`}
          >
            Les règles · v{shown}, {statusWord(headingStatus)}
          </h3>
          {versions.length > 1 ? (
            <label className="strategy-rules__picker">
              Version affichée
              <select value={shown} onChange={(event) => show(Number(event.target.value))}>
                {versions.map((version) => (
                  <option key={version.version} value={version.version}>
                    {version.status === "locked" && version.lockedAt !== null
                      ? `v${version.version} · figée le ${dayMonthYear(version.lockedAt)}`
                      : `v${version.version} · brouillon`}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
        </div>
        {older && info ? (
          <div className="strategy-rules__older">
            <p>
              {info.status === "locked" && info.lockedAt !== null
                ? `Version ${shown}, figée le ${dayMonthYear(info.lockedAt)} : ce n'est pas la dernière.`
                : `Version ${shown}, brouillon modifié le ${dayMonthYear(info.updatedAt)} : ce n'est pas la dernière.`}
            </p>
            {shownDetail ? (
              <button
                type="button"
                className="kit-link-button"
                aria-expanded={comparing}
                onClick={() => setComparing(!comparing)}
              >
                {comparing ? "Masquer la comparaison" : `Comparer avec la v${latest}`}
              </button>
            ) : null}
          </div>
        ) : null}
        {older && read?.kind !== "ready" ? (
          read?.kind === "failed" ? (
            <p className="strategies-problem" role="alert">
              {errorText(read.error)}{" "}
              <button type="button" className="kit-link-button" onClick={() => load(shown, true)}>
                Réessayer
              </button>
            </p>
          ) : (
            <p role="status">Chargement de la version {shown}…</p>
          )
        ) : null}
        {comparing && shownDetail ? (
          <VersionComparison
            before={shownDetail.lines}
            after={detail.lines}
            oldVersion={shown}
            latestVersion={latest}
          />
        ) : null}
        {shownDetail ? <RuleLines lines={shownDetail.lines} /> : null}
        {shownDetail && shownDetail.description !== "" ? (
          <div className="strategy-rules__words">
            <h4>Dans tes mots</h4>
            <p className="long-text">« {shownDetail.description} »</p>
          </div>
        ) : null}
      </section>
      <PointsSection conversation={conversation} shownVersion={shown} onOpenFile={onOpenFile} />
      <VersionsList
        versions={versions}
        latest={latest}
        runs={detail.runs}
        onShow={(version) => {
          show(version);
          top.current?.scrollIntoView?.({ block: "start", behavior: "smooth" });
        }}
      />
    </div>
  );
}
