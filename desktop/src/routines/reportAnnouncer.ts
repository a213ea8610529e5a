import type { Navigate } from "../foundation/frame/navigation";
import { preferences } from "../foundation/preferences";
import { apiClient } from "../foundation/service";
import { announceReport, ReportWatcher } from "./reportWatcher";
import { listReports, listRoutines } from "./routineCalls";

/** The whole application's watch for finished reports; a click on one opens it in Routines. */
export function startReportAnnouncer(navigate: Navigate): () => void {
  const watcher = new ReportWatcher({
    list: (query) => listReports(apiClient, query),
    routines: () => listRoutines(apiClient),
    announce: (report, routine) =>
      announceReport(report, routine, preferences.read().notifications, (id) =>
        navigate("routines", id),
      ),
    now: Date.now,
  });
  return watcher.start();
}
