#include "ai/ai_area.h"

#include <SQLiteCpp/Statement.h>

#include "app/areas.h"

namespace tavro::ai {

void install(app::Areas& a) {
    auto& store = a.store;
    a.userErased.push_back([&store](const std::string& userId) {
        store.write([&](SQLite::Database& db) {
            SQLite::Statement q(db, "DELETE FROM ai_calls WHERE user_id = ?");
            q.bind(1, userId);
            q.exec();
        });
    });
}

}  // namespace tavro::ai
