import type { ApiClient } from "../foundation/apiClient";
import { errorText } from "../foundation/errorText";
import { createStrategy, uploadStrategyFile } from "../strategies";
import type { AgentState } from "./agentRecords";
import type { NamedFile } from "./Composer";
import { fileProblem } from "./fileChecks";
import { readConversation, sendMessage } from "./makerCalls";

type Client = Pick<ApiClient, "getJson" | "sendJson" | "uploadFile" | "readBlob">;

/** What the workshop's composer starts with after a first message from the home. */
export interface ComposerSeed {
  readonly text: string;
  readonly fileIds: readonly string[];
  readonly problems: readonly string[];
  readonly error: string | null;
}

export type FirstMessagePhase =
  "Création de la stratégie…" | "Ajout des fichiers…" | "Envoi à l'agent…";

export interface FirstMessageInput {
  readonly name: string;
  readonly text: string;
  readonly files: readonly NamedFile[];
  /** The composer as it is now: the user may type and attach while this runs. */
  readonly current: () => { text: string; files: readonly NamedFile[] };
  readonly onPhase: (phase: FirstMessagePhase) => void;
}

export type FirstMessageResult =
  | { readonly created: false; readonly error: string }
  | {
      readonly created: true;
      readonly strategyId: string;
      readonly name: string;
      readonly seed: ComposerSeed | null;
      readonly state: AgentState | null;
    };

/**
 * Creates the strategy, uploads the files one by one after the local checks, and sends the
 * first message when every file went; whatever is left goes to the workshop as a seed.
 */
export async function sendFirstMessage(
  client: Client,
  input: FirstMessageInput,
): Promise<FirstMessageResult> {
  input.onPhase("Création de la stratégie…");
  let created: { strategyId: string; name: string };
  try {
    created = await createStrategy(client, input.name.trim());
  } catch (error) {
    return { created: false, error: errorText(error) };
  }
  const { strategyId } = created;
  const problems: string[] = [];
  const uploaded: string[] = [];
  let limits: AgentState["limits"] | null = null;
  let total = 0;
  let error: string | null = null;

  const upload = async (files: readonly NamedFile[]) => {
    for (const { file, name } of files) {
      if (limits === null) {
        try {
          const state = await readConversation(client, strategyId);
          limits = state.limits;
          total = state.files.reduce((sum, item) => sum + item.size, 0);
        } catch (failure) {
          problems.push(`${name} : pas joint (${errorText(failure)})`);
          continue;
        }
      }
      const problem = fileProblem({ name, size: file.size }, limits, total);
      if (problem !== null) {
        problems.push(problem);
        continue;
      }
      try {
        const added = await uploadStrategyFile(client, strategyId, file, name);
        uploaded.push(added.id);
        total += added.size;
      } catch (failure) {
        problems.push(`${name} : pas joint (${errorText(failure)})`);
      }
    }
  };

  if (input.files.length > 0) {
    input.onPhase("Ajout des fichiers…");
    await upload(input.files);
  }
  let state: AgentState | null = null;
  const sentText = input.text.trim();
  if (problems.length === 0) {
    input.onPhase("Envoi à l'agent…");
    try {
      state = await sendMessage(client, strategyId, {
        text: sentText,
        files: uploaded,
        answers: null,
      });
    } catch (failure) {
      error = errorText(failure);
    }
  }
  const now = input.current();
  const late = now.files.filter((item) => !input.files.includes(item));
  const before = uploaded.length;
  if (late.length > 0) await upload(late);
  const lateIds = uploaded.slice(before);

  let seed: ComposerSeed;
  if (state === null) {
    seed = { text: now.text, fileIds: [...uploaded], problems, error };
  } else {
    const typed = now.text.startsWith(input.text) ? now.text.slice(input.text.length) : now.text;
    seed = { text: typed.trim(), fileIds: lateIds, problems, error: null };
  }
  const empty = seed.text === "" && seed.fileIds.length === 0 && seed.problems.length === 0;
  return {
    created: true,
    strategyId,
    name: created.name,
    seed: empty && seed.error === null ? null : seed,
    state,
  };
}
