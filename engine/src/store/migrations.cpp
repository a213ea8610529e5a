/*
 * Gathers the SQL constants of the areas into one ordered table, which the Store constructor takes
 * by default and migrate() runs. A step's number decides whether an existing database still
 * receives it, because migrate() skips every version up to the highest one recorded there. The
 * area is a label, kept in the version row and used in messages, so several steps may share one,
 * as 6 and 7 do.
 */
#include "ai/ai_schema.h"
#include "archive/archive_schema.h"
#include "auth/schema.h"
#include "daily/daily_schema.h"
#include "execution/execution_schema.h"
#include "journal/agent/journal_agent_schema.h"
#include "journal/import/import_schema.h"
#include "journal/journal_schema.h"
#include "learning/course_schema.h"
#include "routines/routine_schema.h"
#include "store/core_schema.h"
#include "store/migration.h"
#include "strategies/agent/agent_schema.h"
#include "strategies/library/strategy_schema.h"
#include "strategies/live/live_schema.h"
#include "strategies/profiles/profile_schema.h"
#include "strategies/runs/run_schema.h"
#include "traders/copylive/copylive_schema.h"
#include "traders/ghost/ghost_schema.h"
#include "traders/longrun/longrun_schema.h"
#include "traders/trader_schema.h"

namespace tavro::store {

// One line per step, in order. An area adds its SQL in its own folder and one line here; a step
// once released is never edited, only followed by a new one.
std::span<const Migration> migrations() {
    // Static because the returned span only points at the array; a plain local would leave it
    // dangling. Gaps in the numbers are accepted, as from 22 to 25, but a number must not be
    // filled in later: a database already at 26 would skip a new step 23.
    static const Migration list[] = {
        {1, "core", coreSchema},
        {2, "auth", auth::schemaSql},
        {3, "rules", rules::strategySchemaSql},
        {4, "ai", ai::aiSchemaSql},
        {5, "agent", agent::agentSchemaSql},
        {6, "runs", rules::runs::runSchemaSql},
        {7, "runs", rules::runs::runTakenSql},
        {8, "journal", journal::journalSchemaSql},
        {9, "daily", daily::dailySchemaSql},
        {10, "routines", routines::routineSchemaSql},
        {11, "traders", traders::traderSchemaSql},
        {12, "execution", execution::executionSchemaSql},
        {13, "learning", learning::courseSchemaSql},
        {14, "ai", ai::aiFailedCallsSql},
        {15, "replay", rules::runs::runDigestSql},
        {16, "journal", journal::journalProposalsSql},
        {17, "journal-import", journal::import::importSchemaSql},
        {18, "copy", traders::ghost::ghostSchemaSql},
        {19, "live", live::liveSchemaSql},
        {20, "traders", traders::longrun::longRunSchemaSql},
        {21, "archive", archive::archiveSchemaSql},
        {22, "profiles", profiles::profileSchemaSql},
        {25, "journal-agent", journal::agent::journalAgentSchemaSql},
        {26, "copy-live", traders::copylive::copyLiveSchemaSql},
    };
    return list;
}

}  // namespace tavro::store
