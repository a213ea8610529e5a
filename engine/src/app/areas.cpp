/*
 * Plugs the areas into one shared Areas struct by calling their install functions in turn. The
 * order of the calls is also the order in which hooks appended during install, such as the one
 * from ai::install, land in userErased.
 */
#include "app/areas.h"

#include "account/account_area.h"
#include "ai/ai_area.h"
#include "archive/archive_area.h"
#include "auth/auth_area.h"
#include "daily/daily_area.h"
#include "execution/execution_area.h"
#include "health/health_area.h"
#include "journal/agent/journal_agent_area.h"
#include "journal/journal_area.h"
#include "learning/learning_area.h"
#include "market/market_area.h"
#include "preview/preview_area.h"
#include "routines/routines_area.h"
#include "store/soak_tool.h"
#include "strategies/agent/agent_area.h"
#include "strategies/library/library_area.h"
#include "strategies/live/live_area.h"
#include "strategies/profiles/profiles_area.h"
#include "strategies/replay/replay_area.h"
#include "strategies/runs/runs_area.h"
#include "traders/traders_area.h"

namespace tavro::app {

void installAreas(Areas& a) {
    store::installSoakTool(a);
    health::install(a);
    market::install(a);
    auth::install(a);
    account::install(a);
    rules::install(a);
    rules::runs::install(a);
    rules::replay::install(a);
    ai::install(a);
    agent::install(a);
    profiles::install(a);
    routines::install(a);
    daily::install(a);
    // a.execution is null until the execution area sets it, so an installer above must not copy
    // the pointer, only read it from the struct later.
    execution::install(a);
    live::install(a);
    journal::install(a);
    journal::agent::install(a);
    learning::install(a);
    // The same holds for a.pastFills and the installers above this one.
    archive::install(a);
    traders::install(a);
    preview::install(a);
}

}  // namespace tavro::app
