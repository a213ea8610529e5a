import type { ApiClient } from "../../foundation/apiClient";
import { apiPath } from "../../foundation/apiPath";
import { field, text } from "../../foundation/readers";
import { listOf } from "../../foundation/recordReaders";
import {
  type AiTask,
  type Decision,
  type ProfileContent,
  readAiResult,
  readBacktest,
  readBacktestList,
  readEstimate,
  readPassDecision,
  readProfileDetail,
  readProfileSummary,
  readSnapshot,
  readTrial,
  readTrialList,
  readValidation,
} from "./profileRecords";

// Thin calls over the service client; every id from data is its own encoded segment.

type Client = Pick<ApiClient, "getJson" | "sendJson">;

const version = (id: string, v: number) => apiPath`/api/profiles/${id}/versions/${String(v)}`;

export async function listProfiles(client: Client, signal?: AbortSignal) {
  return listOf(readProfileSummary)(
    field(await client.getJson("/api/profiles", signal), "profiles"),
  );
}

export async function listProfileTemplates(client: Client, signal?: AbortSignal) {
  const body = await client.getJson("/api/profiles/templates", signal);
  return {
    templates: listOf((t) => ({
      id: text(field(t, "id")),
      name: text(field(t, "name")),
      description: text(field(t, "description")),
    }))(field(body, "templates")),
    disclaimer: text(field(body, "disclaimer")),
  };
}

export async function createProfile(client: Client, template: string) {
  return readProfileDetail(await client.sendJson("POST", "/api/profiles", { template }));
}

export async function readProfileVersion(
  client: Client,
  id: string,
  v: number,
  signal?: AbortSignal,
) {
  return readProfileDetail(await client.getJson(version(id, v), signal));
}

export async function saveProfile(
  client: Client,
  id: string,
  v: number,
  content: ProfileContent,
  changeNote: string,
) {
  return readProfileDetail(await client.sendJson("PUT", version(id, v), { content, changeNote }));
}

export async function runAiStep(client: Client, id: string, v: number, task: AiTask) {
  const body = await client.sendJson("POST", `${version(id, v)}${apiPath`/ai/${task}`}`, {});
  return { detail: readProfileDetail(body), ai: readAiResult(field(body, "ai")) };
}

export async function lockProfile(client: Client, id: string, v: number) {
  return readProfileDetail(await client.sendJson("POST", `${version(id, v)}/lock`, {}));
}

export async function newProfileVersion(client: Client, id: string) {
  return readProfileDetail(
    await client.sendJson("POST", apiPath`/api/profiles/${id}/versions`, {}),
  );
}

export async function validateProfile(
  client: Client,
  content: ProfileContent,
  signal?: AbortSignal,
) {
  return readValidation(await client.sendJson("POST", "/api/profiles/validate", content, signal));
}

export async function readMarketSnapshot(
  client: Client,
  content: ProfileContent,
  market: string,
  signal?: AbortSignal,
) {
  return readSnapshot(
    await client.sendJson("POST", "/api/profiles/snapshot", { content, market }, signal),
  );
}

export async function listTrials(client: Client, id: string, v: number, signal?: AbortSignal) {
  return readTrialList(await client.getJson(`${version(id, v)}/trials`, signal));
}

export async function startTrial(client: Client, id: string, v: number) {
  return readTrial(await client.sendJson("POST", `${version(id, v)}/trials`, {}));
}

const trialPath = (id: string, t: string) => apiPath`/api/profiles/${id}/trials/${t}`;

export async function readTrialRecord(client: Client, id: string, t: string, signal?: AbortSignal) {
  return readTrial(await client.getJson(trialPath(id, t), signal));
}

export async function runTrial(client: Client, id: string, t: string) {
  return readTrial(await client.sendJson("POST", `${trialPath(id, t)}/run`, {}));
}

const situationPath = (id: string, t: string, n: number) =>
  `${trialPath(id, t)}${apiPath`/situations/${String(n)}`}`;

export async function readSituationSnapshot(
  client: Client,
  id: string,
  t: string,
  n: number,
  signal?: AbortSignal,
) {
  return readSnapshot(field(await client.getJson(situationPath(id, t, n), signal), "snapshot"));
}

export async function answerSituation(
  client: Client,
  id: string,
  t: string,
  n: number,
  decision: Decision,
) {
  return readTrial(await client.sendJson("PUT", `${situationPath(id, t, n)}/answer`, decision));
}

export async function explainSituation(
  client: Client,
  id: string,
  t: string,
  n: number,
  explanation: string,
) {
  return readTrial(
    await client.sendJson("PUT", `${situationPath(id, t, n)}/explanation`, { explanation }),
  );
}

export async function makeExample(client: Client, id: string, t: string, n: number) {
  const body = await client.sendJson("POST", `${situationPath(id, t, n)}/example`, {});
  return {
    profile: readProfileDetail(field(body, "profile")),
    trial: readTrial(field(body, "trial")),
  };
}

export async function listBacktests(client: Client, id: string, v: number, signal?: AbortSignal) {
  return readBacktestList(await client.getJson(`${version(id, v)}/backtests`, signal));
}

export async function startBacktest(
  client: Client,
  id: string,
  v: number,
  days: number,
  passes: 1 | 3,
) {
  return readBacktest(
    await client.sendJson("POST", `${version(id, v)}/backtests`, { days, passes }),
  );
}

export async function readEstimateFor(
  client: Client,
  id: string,
  v: number,
  days: number,
  signal?: AbortSignal,
) {
  return readEstimate(
    await client.getJson(`${version(id, v)}/backtests/estimate?days=${days}`, signal),
  );
}

const backtestPath = (id: string, b: string) => apiPath`/api/profiles/${id}/backtests/${b}`;

export async function readBacktestRecord(
  client: Client,
  id: string,
  b: string,
  signal?: AbortSignal,
) {
  return readBacktest(await client.getJson(backtestPath(id, b), signal));
}

export async function resumeBacktest(client: Client, id: string, b: string) {
  return readBacktest(await client.sendJson("POST", `${backtestPath(id, b)}/run`, {}));
}

export async function readPassDecisions(
  client: Client,
  id: string,
  b: string,
  pass: number,
  signal?: AbortSignal,
) {
  return listOf(readPassDecision)(
    field(
      await client.getJson(`${backtestPath(id, b)}/decisions?pass=${pass}`, signal),
      "decisions",
    ),
  );
}
