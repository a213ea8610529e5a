import { type ReactNode, useState } from "react";
import { errorText } from "../../foundation/errorText";
import type { DirectoryCopy } from "../../foundation/markets/marketDirectory";
import { useMarketDirectory } from "../../foundation/markets/useMarketDirectory";
import { Icon } from "../../kit/icons";
import { Notice } from "../../kit/Notice";
import { isPhoneShell } from "../../kit/phoneShell";
import { SegmentedControl } from "../../kit/SegmentedControl";
import { SkeletonTable } from "../../kit/Skeleton";
import type { StrategySummary } from "../strategyRecords";
import { FirstRunPanel } from "./FirstRunPanel";
import { librarySections, SEARCH_FROM, type TypeFilter } from "./libraryList";
import type { LibraryReads } from "./libraryReads";
import { BuildingRow, FinishedRow } from "./StrategyRows";
import { TrashSection } from "./TrashSection";

const typeOptions: readonly { value: TypeFilter; label: string }[] = [
  { value: "all", label: "Toutes" },
  { value: "systematic", label: "Systématiques" },
  { value: "hybrid", label: "Hybrides" },
  { value: "discretionary", label: "Discrétionnaires" },
];

// Live runs come with the live service; until it exists none is running.
const NOT_RUNNING: ReadonlySet<string> = new Set();

type Props = {
  reads: LibraryReads;
  onOpen: (strategyId: string) => void;
  onOpenMaker: (strategyId: string | null) => void;
  bar: (controls: ReactNode) => ReactNode;
  onOldProfiles?: () => void;
  /** The live zone, told the search and what the library holds. */
  liveZone?: (
    search: string,
    summaries: readonly StrategySummary[],
    directory: DirectoryCopy | null,
  ) => ReactNode;
};

export function StrategyLibrary({
  reads,
  onOpen,
  onOpenMaker,
  bar,
  onOldProfiles,
  liveZone,
}: Props) {
  const { list, trash } = reads;
  const directory = useMarketDirectory();
  const [search, setSearch] = useState("");
  const [type, setType] = useState<TypeFilter>("all");
  const summaries = list.value;

  if (summaries === undefined) {
    return (
      <>
        {bar(null)}
        {list.error !== null ? (
          <Notice tone="error">
            {errorText(list.error)}{" "}
            <button type="button" className="kit-link-button" onClick={list.refresh}>
              Réessayer
            </button>
          </Notice>
        ) : (
          <div className="strategies-loading">
            <SkeletonTable rows={4} />
            <span role="status" className="visually-hidden">
              Chargement des stratégies…
            </span>
          </div>
        )}
      </>
    );
  }

  const sections = librarySections(summaries, {
    search,
    type,
    running: NOT_RUNNING,
    directory,
  });
  const firstRun = summaries.every((summary) => summary.status === "empty");
  const filtering = sections.searching || (sections.typed && type !== "all");
  const found = sections.finished.length + sections.building.length;
  // The phone stacks only the sections that hold something.
  const phone = isPhoneShell();

  const searchField =
    summaries.length >= SEARCH_FROM ? (
      <label className="strategies-search">
        <Icon name="search" />
        <input
          type="search"
          placeholder="Rechercher une stratégie"
          aria-label="Rechercher une stratégie"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </label>
    ) : null;
  const typeFilter = sections.typed ? (
    <SegmentedControl
      label="Type de stratégie"
      options={typeOptions}
      value={type}
      onChange={setType}
    />
  ) : null;
  const create = firstRun ? null : (
    <button
      type="button"
      className="kit-button kit-button--primary"
      onClick={() => onOpenMaker(null)}
    >
      <Icon name="plus" /> Nouvelle stratégie
    </button>
  );
  // On the desktop the search and the filter get a row of their own under the heading, so the
  // heading keeps one line however many tools appear.
  const tools =
    searchField !== null || typeFilter !== null ? (
      <div className="strategies-bar strategies-tools">
        {searchField}
        {typeFilter}
      </div>
    ) : null;
  const controls = phone ? (
    <div className="strategies-bar">
      {searchField}
      {typeFilter}
      {create}
    </div>
  ) : (
    <div className="strategies-bar">{create}</div>
  );

  return (
    <>
      {bar(controls)}
      {phone ? null : tools}
      {list.error !== null ? <Notice tone="error">{errorText(list.error)}</Notice> : null}
      <p role="status" className="visually-hidden">
        {sections.searching
          ? `${found} stratégie${found > 1 ? "s" : ""} pour « ${search.trim()} »`
          : ""}
      </p>
      {liveZone && !firstRun ? liveZone(search, summaries, directory) : null}
      {firstRun ? <FirstRunPanel onStart={() => onOpenMaker(null)} /> : null}
      {firstRun || (phone && sections.finished.length === 0) ? null : (
        <section className="strategies-section" aria-labelledby="strategies-finished">
          <h2
            id="strategies-finished"
            className="strategies-section__title"
            title="Elles ont au moins une version : leurs backtests, leurs règles et leurs versions. La plus récemment touchée en premier."
          >
            Stratégies · {sections.finished.length}
          </h2>
          {sections.finished.length === 0 ? (
            <p className="strategies-empty">
              {filtering
                ? "Aucune stratégie finie ici."
                : "Une stratégie validée dans Rododizud Azaze arrive ici, avec ses backtests et ses règles."}
            </p>
          ) : (
            <ul className="strategies-rows">
              {sections.finished.map((summary) => (
                <FinishedRow
                  key={summary.strategyId}
                  summary={summary}
                  directory={directory}
                  typed={sections.typed}
                  twin={sections.twins.has(summary.strategyId)}
                  onOpen={onOpen}
                  onDeleted={reads.reload}
                />
              ))}
            </ul>
          )}
        </section>
      )}
      {sections.typed && type !== "all" && sections.finished.length === 0 && !sections.searching ? (
        <p className="strategies-empty">Aucune stratégie de ce type pour l'instant.</p>
      ) : null}
      {sections.searching && found === 0 ? (
        <p className="strategies-empty">Aucune stratégie ne correspond à « {search.trim()} ».</p>
      ) : null}
      {phone && sections.building.length === 0 ? null : (
        <section className="strategies-section" aria-labelledby="strategies-building">
          <h2
            id="strategies-building"
            className="strategies-section__title"
            title="Elles n'ont pas encore de version : l'agent et toi les écrivez dans Rododizud Azaze."
          >
            En construction · {sections.building.length}
          </h2>
          {sections.building.length === 0 ? (
            <p className="strategies-empty">
              {sections.searching
                ? "Aucune stratégie en construction ici."
                : "Une stratégie que tu décris à l'agent s'écrit ici, jusqu'à sa première version."}
            </p>
          ) : (
            <ul className="strategies-rows">
              {sections.building.map((summary) => (
                <BuildingRow
                  key={summary.strategyId}
                  summary={summary}
                  twin={sections.twins.has(summary.strategyId)}
                  onOpen={() => onOpenMaker(summary.strategyId)}
                  onDeleted={reads.reload}
                />
              ))}
            </ul>
          )}
        </section>
      )}
      {trash.value && trash.value.strategies.length > 0 ? (
        <TrashSection trash={trash.value} onRestored={reads.reload} />
      ) : null}
      {onOldProfiles && (reads.profiles.value?.length ?? 0) > 0 ? (
        <p className="strategies-foot">
          <button
            type="button"
            className="kit-link-button"
            title="Les profils d'avant le format de règles, avec leur assistant et leurs backtests où l'IA décide (ancien modèle) : ils ne sont pas convertis en règles."
            onClick={onOldProfiles}
          >
            Anciens profils (v0)
          </button>
        </p>
      ) : null}
    </>
  );
}
