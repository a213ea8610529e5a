import { useState } from "react";
import { countLines, type LineRun, lineDiff } from "./lineDiff";

type Props = {
  before: readonly string[];
  after: readonly string[];
  oldVersion: number;
  latestVersion: number;
};

function counted(count: number, singular: string, plural: string): string {
  return `${count} ${count > 1 ? plural : singular}`;
}

function FoldedSame({ run }: { run: LineRun }) {
  const [open, setOpen] = useState(false);
  if (open) {
    return run.lines.map((line, index) => (
      // biome-ignore lint/suspicious/noArrayIndexKey: unchanged lines may repeat
      <li key={index} className="strategy-diff__line is-same">
        <span className="strategy-diff__mark" aria-hidden="true" />
        {line}
      </li>
    ));
  }
  return (
    <li className="strategy-diff__fold">
      <button type="button" className="kit-link-button" onClick={() => setOpen(true)}>
        {counted(run.lines.length, "ligne inchangée", "lignes inchangées")}
      </button>
    </li>
  );
}

/** The lines from an older version to the latest: removed, added and folded unchanged runs. */
export function VersionComparison({ before, after, oldVersion, latestVersion }: Props) {
  const runs = lineDiff(before, after);
  const removed = countLines(runs, "removed");
  const added = countLines(runs, "added");
  const same = countLines(runs, "same");
  if (removed === 0 && added === 0) {
    return (
      <p className="strategy-diff__same">
        Mêmes règles, mot pour mot, dans la v{oldVersion} et la v{latestVersion} : ce qui les
        distingue n'est pas dans leurs lignes en français.
      </p>
    );
  }
  const heading = [
    `De la v${oldVersion} à la v${latestVersion}`,
    counted(removed, "ligne retirée", "lignes retirées"),
    counted(added, "ajoutée", "ajoutées"),
    ...(same > 0 ? [counted(same, "inchangée", "inchangées")] : []),
  ].join(" · ");
  return (
    <section className="strategy-diff" aria-label={heading}>
      <h4>{heading}</h4>
      <ul className="strategy-diff__lines">
        {runs.map((run, index) =>
          run.kind === "same" ? (
            // biome-ignore lint/suspicious/noArrayIndexKey: runs are positional
            <FoldedSame key={index} run={run} />
          ) : (
            run.lines.map((line, at) => (
              <li
                // biome-ignore lint/suspicious/noArrayIndexKey: runs are positional
                key={`${index}-${at}`}
                className={`strategy-diff__line is-${run.kind}`}
              >
                <span className="strategy-diff__mark" aria-hidden="true">
                  {run.kind === "removed" ? "−" : "+"}
                </span>
                <span className="visually-hidden">
                  {run.kind === "removed" ? "Retirée : " : "Ajoutée : "}
                </span>
                {line}
              </li>
            ))
          ),
        )}
      </ul>
    </section>
  );
}
