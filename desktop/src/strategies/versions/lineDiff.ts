export type LineChange = "same" | "removed" | "added";

export interface LineRun {
  readonly kind: LineChange;
  readonly lines: readonly string[];
}

/**
 * The lines from an old version to a new one, over a longest-common-subsequence table. On a tie
 * the old line goes first, so a changed line reads as removed, then added.
 */
export function lineDiff(before: readonly string[], after: readonly string[]): LineRun[] {
  const rows = before.length;
  const columns = after.length;
  // lcs[i][j]: the longest common subsequence of before[i..] and after[j..].
  const lcs: number[][] = Array.from({ length: rows + 1 }, () =>
    new Array<number>(columns + 1).fill(0),
  );
  for (let i = rows - 1; i >= 0; i -= 1) {
    const row = lcs[i] as number[];
    const below = lcs[i + 1] as number[];
    for (let j = columns - 1; j >= 0; j -= 1) {
      row[j] =
        before[i] === after[j]
          ? (below[j + 1] as number) + 1
          : Math.max(below[j] as number, row[j + 1] as number);
    }
  }
  const runs: { kind: LineChange; lines: string[] }[] = [];
  const emit = (kind: LineChange, line: string) => {
    const last = runs[runs.length - 1];
    if (last && last.kind === kind) last.lines.push(line);
    else runs.push({ kind, lines: [line] });
  };
  let i = 0;
  let j = 0;
  while (i < rows || j < columns) {
    if (i < rows && j < columns && before[i] === after[j]) {
      emit("same", before[i] as string);
      i += 1;
      j += 1;
    } else if (
      i < rows &&
      (j >= columns || (lcs[i + 1]?.[j] as number) >= (lcs[i]?.[j + 1] as number))
    ) {
      emit("removed", before[i] as string);
      i += 1;
    } else {
      emit("added", after[j] as string);
      j += 1;
    }
  }
  return runs;
}

export function countLines(runs: readonly LineRun[], kind: LineChange): number {
  return runs.reduce((total, run) => (run.kind === kind ? total + run.lines.length : total), 0);
}
