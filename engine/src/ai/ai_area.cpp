/*
 * Answers the usage route with a report computed from the call log on each request, and deletes a
 * user's logged calls when the account is erased. Both handlers capture the store by reference, so
 * it must outlive them.
 */
#include "ai/ai_area.h"

#include <SQLiteCpp/Statement.h>

#include "ai/usage_records.h"
#include "ai/usage_report.h"
#include "app/areas.h"

namespace tavro::ai {

void install(app::Areas& a) {
    auto& store = a.store;
    auto& clock = a.clock;
    a.router.get("/api/ai/usage", {}, [&store, &clock](const http::Request& req) {
        return http::Response::json(usageJson(readUsage(store, req.user().value, clock.nowMs())));
    });
    a.userErased.push_back([&store](const std::string& userId) {
        store.write([&](SQLite::Database& db) {
            SQLite::Statement q(db, "DELETE FROM ai_calls WHERE user_id = ?");
            q.bind(1, userId);
            q.exec();
        });
    });
}

}  // namespace tavro::ai
