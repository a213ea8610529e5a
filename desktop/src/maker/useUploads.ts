import { type RefObject, useState } from "react";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import { uploadStrategyFile } from "../strategies";
import type { AgentState } from "./agentRecords";
import type { NamedFile } from "./Composer";
import { fileProblem } from "./fileChecks";
import type { ComposerSeed } from "./firstMessage";

let uploadKey = 0;

/** The files picked for the next message, the uploads under way and what went wrong with them. */
export function useUploads(
  strategyId: string,
  seed: ComposerSeed | null,
  stateNow: RefObject<AgentState | undefined>,
  refresh: () => unknown,
) {
  const [selected, setSelected] = useState<readonly string[]>(seed?.fileIds ?? []);
  const [uploading, setUploading] = useState<readonly { key: number; name: string }[]>([]);
  const [problems, setProblems] = useState<readonly string[]>(seed?.problems ?? []);
  const uploadFiles = async (files: readonly NamedFile[]) => {
    let total = stateNow.current?.files.reduce((sum, file) => sum + file.size, 0) ?? 0;
    const limits = stateNow.current?.limits;
    if (!limits) return;
    let anyDone = false;
    for (const { file, name } of files) {
      const problem = fileProblem({ name, size: file.size }, limits, total);
      if (problem !== null) {
        setProblems((before) => [...before, problem]);
        continue;
      }
      const key = ++uploadKey;
      setUploading((before) => [...before, { key, name }]);
      try {
        const added = await uploadStrategyFile(apiClient, strategyId, file, name);
        total += added.size;
        anyDone = true;
        setSelected((before) => [...before, added.id]);
      } catch (error) {
        setProblems((before) => [...before, `${name} : pas joint (${errorText(error)})`]);
      } finally {
        setUploading((before) => before.filter((item) => item.key !== key));
      }
    }
    if (anyDone) refresh();
  };
  return { selected, setSelected, uploading, problems, setProblems, uploadFiles };
}
