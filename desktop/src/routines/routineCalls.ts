import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { apiPath } from "../foundation/apiPath";
import { array, field, number } from "../foundation/readers";
import {
  type DayPlan,
  isReportId,
  isRoutineId,
  type RoutineItem,
  type RoutineReport,
  type RoutineReportSummary,
  type RoutineSettings,
  type RoutinesCatalog,
  type RoutinesHealth,
  type RoutineTrigger,
  readCatalog,
  readDayPlan,
  readHealth,
  readLimits,
  readReport,
  readReportSummary,
  readRoutineItem,
  readWatch,
  type WatchState,
} from "./routineRecords";

export const UNREACHABLE_TEXT = "Le service des routines ne répond pas.";

/** The service gave no answer or its gateway did: one error, one text. */
export class RoutinesUnreachable extends ApiError {
  constructor(cause: ApiError) {
    super(UNREACHABLE_TEXT, cause.status, cause.body);
  }
}

async function call<T>(run: () => Promise<unknown>, read: (value: unknown) => T): Promise<T> {
  let answer: unknown;
  try {
    answer = await run();
  } catch (error) {
    if (
      error instanceof ApiError &&
      (error.status === null || [502, 503, 504].includes(error.status))
    ) {
      throw new RoutinesUnreachable(error);
    }
    throw error;
  }
  return read(answer);
}

function routinePath(id: string, action?: string): string {
  if (!isRoutineId(id)) throw new ApiError(`Identifiant de routine invalide : ${id}.`, null);
  return action
    ? apiPath`/api/routines/routines/${id}/${action}`
    : apiPath`/api/routines/routines/${id}`;
}
function reportPath(id: string, action?: string): string {
  if (!isReportId(id)) throw new ApiError(`Identifiant de rapport invalide : ${id}.`, null);
  return action
    ? apiPath`/api/routines/reports/${id}/${action}`
    : apiPath`/api/routines/reports/${id}`;
}

export async function readRoutinesHealth(
  api: ApiClient,
  signal?: AbortSignal,
): Promise<RoutinesHealth> {
  const health = await call(() => api.getJson("/api/routines/health", signal), readHealth);
  if (health.limits) return health;
  const limits = await call(() => api.getJson("/api/routines/limits", signal), readLimits);
  return { ...health, limits };
}

export const readRoutinesCatalog = (
  api: ApiClient,
  signal?: AbortSignal,
): Promise<RoutinesCatalog> =>
  call(() => api.getJson("/api/routines/catalog", signal), readCatalog);

export const listRoutines = (api: ApiClient, signal?: AbortSignal): Promise<RoutineItem[]> =>
  call(
    () => api.getJson("/api/routines/routines", signal),
    (v) => array(field(v, "routines")).map(readRoutineItem),
  );

export const createRoutine = (api: ApiClient, settings: RoutineSettings): Promise<RoutineItem> =>
  call(() => api.sendJson("POST", "/api/routines/routines", settings), readRoutineItem);

export const saveRoutine = (
  api: ApiClient,
  id: string,
  settings: RoutineSettings,
): Promise<RoutineItem> =>
  call(() => api.sendJson("PUT", routinePath(id), settings), readRoutineItem);

export const setRoutineEnabled = (
  api: ApiClient,
  id: string,
  enabled: boolean,
): Promise<RoutineItem> =>
  call(
    () => api.sendJson("POST", routinePath(id, enabled ? "resume" : "pause"), {}),
    readRoutineItem,
  );

export const deleteRoutine = (api: ApiClient, id: string): Promise<string> =>
  call(
    () => api.sendJson("POST", routinePath(id, "delete"), {}),
    (v) => String(field(v, "deleted")),
  );

export const runRoutineNow = (api: ApiClient, id: string): Promise<RoutineReport> =>
  call(
    () => api.sendJson("POST", routinePath(id, "run"), {}),
    (v) => readReport(field(v, "report")),
  );

export interface ReportQuery {
  readonly since?: number;
  readonly limit?: number;
  readonly routineId?: string;
}

/** The query is built by URLSearchParams, so no value can add a parameter or lose a character. */
export function reportsAddress(query: ReportQuery): string {
  const params = new URLSearchParams();
  if (query.since !== undefined) params.set("since", String(Math.max(0, Math.floor(query.since))));
  if (query.limit !== undefined) params.set("limit", String(Math.max(1, Math.floor(query.limit))));
  if (query.routineId !== undefined) params.set("routineId", query.routineId);
  const text = params.toString();
  return text ? `/api/routines/reports?${text}` : "/api/routines/reports";
}

export const listReports = (
  api: ApiClient,
  query: ReportQuery,
  signal?: AbortSignal,
): Promise<RoutineReportSummary[]> =>
  call(
    () => api.getJson(reportsAddress(query), signal),
    (v) => array(field(v, "reports")).map(readReportSummary),
  );

export const readRoutineReport = (
  api: ApiClient,
  id: string,
  signal?: AbortSignal,
): Promise<RoutineReport> =>
  call(
    () => api.getJson(reportPath(id), signal),
    (v) => readReport(field(v, "report")),
  );

export const markReportRead = (api: ApiClient, id: string): Promise<RoutineReport> =>
  call(
    () => api.sendJson("POST", reportPath(id, "read"), {}),
    (v) => readReport(field(v, "report")),
  );

export const markAllReportsRead = (api: ApiClient): Promise<number> =>
  call(
    () => api.sendJson("POST", "/api/routines/reports/read-all", {}),
    (v) => number(field(v, "marked")),
  );

export const readWatchState = (api: ApiClient, signal?: AbortSignal): Promise<WatchState> =>
  call(() => api.getJson("/api/routines/watch", signal), readWatch);

export const readDayPlanOf = (
  api: ApiClient,
  zone: string,
  signal?: AbortSignal,
): Promise<DayPlan> =>
  call(
    () => api.getJson(`/api/routines/day?${new URLSearchParams({ zone })}`, signal),
    readDayPlan,
  );

export const readNextRuns = (
  api: ApiClient,
  trigger: RoutineTrigger,
  count: number,
  signal?: AbortSignal,
): Promise<number[]> =>
  call(
    () => api.sendJson("POST", "/api/routines/next-runs", { trigger, count }, signal),
    (v) => array(field(v, "runs")).map(number),
  );

export const runTrial = (
  api: ApiClient,
  settings: RoutineSettings,
  signal?: AbortSignal,
): Promise<RoutineReport> =>
  call(
    () => api.sendJson("POST", "/api/routines/trial", settings, signal),
    (v) => readReport(field(v, "report")),
  );
