/*
 * Keeps one user's follows, follow alerts, private names and fiches in SQLite and hands them to
 * callers as JSON. Reads go through `store.read` and writes through `store.write`, each preparing
 * its statements inside the callback, so no state is held between calls. A follow starts with a
 * baseline snapshot; `followsDue` then picks out those behind a given day, and `recordSnapshot`
 * stores the next snapshot along with the alerts drawn from comparing the two. Snapshots travel as
 * JSON text, written with `snapshotJson` and read back with `snapshotFrom`.
 */
#include "traders/trader_store.h"

#include <SQLiteCpp/Statement.h>

namespace tavro::traders {

using nlohmann::json;

namespace {

// `q` must already stand on a row whose columns are address, followed_at, baseline, latest in that
// order, since they are read by position. Both callers select exactly these; a column added in one
// must be added in the other.
json followRow(SQLite::Database& db, const std::string& userId, SQLite::Statement& q) {
    const auto address = q.getColumn(0).getString();
    json alerts = json::array();
    // Newest day first; within one day, rowid puts the alert inserted last on top.
    SQLite::Statement a(db,
                        "SELECT day, kind, text FROM trader_follow_alerts WHERE user_id = ? AND"
                        " source = 'hyperliquid' AND address = ? ORDER BY day DESC, rowid DESC");
    a.bind(1, userId);
    a.bind(2, address);
    while (a.executeStep())
        alerts.push_back({{"day", a.getColumn(0).getString()},
                          {"kind", a.getColumn(1).getString()},
                          {"text", a.getColumn(2).getString()}});
    // A NULL `latest` is sent as JSON null rather than replaced by the baseline, unlike in
    // `followsDue`.
    return {{"source", "hyperliquid"},
            {"address", address},
            {"followedAt", q.getColumn(1).getInt64()},
            {"baseline", json::parse(q.getColumn(2).getString())},
            {"latest", q.getColumn(3).isNull() ? json() : json::parse(q.getColumn(3).getString())},
            {"alerts", alerts}};
}

}  // namespace

json followsJson(store::Store& store, const std::string& userId) {
    return store.read([&](SQLite::Database& db) {
        json out = json::array();
        SQLite::Statement q(db,
                            "SELECT address, followed_at, baseline, latest FROM trader_follows"
                            " WHERE user_id = ? ORDER BY followed_at, address");
        q.bind(1, userId);
        while (q.executeStep()) out.push_back(followRow(db, userId, q));
        return out;
    });
}

json followJson(store::Store& store, const std::string& userId, const std::string& address) {
    // The return type is spelled out because the body returns both `nullptr` and a json; without
    // it the lambda's type could not be deduced. A wallet the user does not follow gives JSON
    // null.
    return store.read([&](SQLite::Database& db) -> json {
        SQLite::Statement q(db,
                            "SELECT address, followed_at, baseline, latest FROM trader_follows"
                            " WHERE user_id = ? AND source = 'hyperliquid' AND address = ?");
        q.bind(1, userId);
        q.bind(2, address);
        if (!q.executeStep()) return nullptr;
        return followRow(db, userId, q);
    });
}

// Following again is harmless: OR IGNORE drops a row that conflicts with a stored one, so the
// first date, baseline and latest snapshot stay.
void follow(store::Store& store, const std::string& userId, const std::string& address,
            std::int64_t nowMs, const FollowSnapshot& baseline) {
    store.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "INSERT OR IGNORE INTO trader_follows(user_id, source, address, followed_at,"
                            " baseline, latest) VALUES (?, 'hyperliquid', ?, ?, ?, ?)");
        q.bind(1, userId);
        q.bind(2, address);
        q.bind(3, static_cast<std::int64_t>(nowMs));
        const auto b = snapshotJson(baseline).dump();
        q.bind(4, b);
        // The baseline also serves as the first `latest`, so the first recorded snapshot is
        // compared with the state at the time of following.
        q.bind(5, b);
        q.exec();
    });
}

void unfollow(store::Store& store, const std::string& userId, const std::string& address) {
    store.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "DELETE FROM trader_follows WHERE user_id = ? AND source = 'hyperliquid'"
                            " AND address = ?");
        q.bind(1, userId);
        q.bind(2, address);
        q.exec();
    });
}

std::vector<DueFollow> followsDue(store::Store& store, const std::string& day) {
    return store.read([&](SQLite::Database& db) {
        std::vector<DueFollow> out;
        // The last known snapshot is `latest`, or the baseline where `latest` is NULL.
        SQLite::Statement q(db, "SELECT user_id, address, COALESCE(latest, baseline) FROM trader_follows");
        while (q.executeStep()) {
            auto last = snapshotFrom(json::parse(q.getColumn(2).getString()));
            // Days are compared as text, which works only while their format sorts in date order:
            // "2026-03-04" is due for "2026-03-05", but a snapshot already of "2026-03-05" is not,
            // so a second pass on the same day skips it.
            if (last.day < day)
                out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), std::move(last)});
        }
        return out;
    });
}

// `f` is expected to come from `followsDue`: the alerts compare `next` with `f.last` as it was
// read then, not with the row as it stands now.
void recordSnapshot(store::Store& store, const DueFollow& f, const FollowSnapshot& next) {
    store.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "UPDATE trader_follows SET latest = ? WHERE user_id = ? AND"
                            " source = 'hyperliquid' AND address = ?");
        q.bind(1, snapshotJson(next).dump());
        q.bind(2, f.userId);
        q.bind(3, f.address);
        // `exec` returns the number of rows changed; leaving on zero also keeps alerts from being
        // added for a follow that is gone.
        if (q.exec() == 0) return;  // unfollowed meanwhile
        SQLite::Statement a(db,
                            "INSERT INTO trader_follow_alerts(user_id, source, address, day, kind, text)"
                            " VALUES (?, 'hyperliquid', ?, ?, ?, ?)");
        for (const auto& alert : worseningAlerts(f.last, next)) {
            a.bind(1, f.userId);
            a.bind(2, f.address);
            a.bind(3, alert.day);
            a.bind(4, alert.kind);
            a.bind(5, alert.text);
            a.exec();
            // SQLite refuses new bindings on a statement that has run until it is reset, so the
            // next alert depends on this.
            a.reset();
        }
    });
}

json namesJson(store::Store& store, const std::string& userId) {
    return store.read([&](SQLite::Database& db) {
        json out = json::array();
        SQLite::Statement q(db, "SELECT source, id, name FROM trader_names WHERE user_id = ? ORDER BY source, id");
        q.bind(1, userId);
        while (q.executeStep())
            out.push_back({{"source", q.getColumn(0).getString()},
                           {"id", q.getColumn(1).getString()},
                           {"name", q.getColumn(2).getString()}});
        return out;
    });
}

// Only a missing `name` deletes; an empty string is stored like any other name. The answer is
// built from the arguments, not read back.
json setName(store::Store& store, const std::string& userId, const std::string& source,
             const std::string& id, const std::optional<std::string>& name) {
    store.write([&](SQLite::Database& db) {
        if (!name) {
            SQLite::Statement q(db, "DELETE FROM trader_names WHERE user_id = ? AND source = ? AND id = ?");
            q.bind(1, userId);
            q.bind(2, source);
            q.bind(3, id);
            q.exec();
            return;
        }
        // REPLACE lets a rename overwrite the earlier name without checking whether there was one.
        SQLite::Statement q(db,
                            "INSERT OR REPLACE INTO trader_names(user_id, source, id, name) VALUES (?, ?, ?, ?)");
        q.bind(1, userId);
        q.bind(2, source);
        q.bind(3, id);
        q.bind(4, *name);
        q.exec();
    });
    if (!name) return nullptr;
    return {{"source", source}, {"id", id}, {"name", *name}};
}

// JSON null when the user has no fiche for this trader and period.
json ficheJson(store::Store& store, const std::string& userId, const std::string& address,
               int period, std::int64_t analyzedAt) {
    return store.read([&](SQLite::Database& db) -> json {
        SQLite::Statement q(db,
                            "SELECT day, data, vigilance, reliability, model, generated_at, cost_usd"
                            " FROM trader_fiches WHERE user_id = ? AND source = 'hyperliquid' AND"
                            " address = ? AND period = ?");
        q.bind(1, userId);
        q.bind(2, address);
        q.bind(3, period);
        if (!q.executeStep()) return nullptr;
        // Kept aside because it is both sent and compared with `analyzedAt`. The test is strict:
        // generated at 1000, a fiche is current for an analysis at 1000 and stale for one at 1001.
        const auto generatedAt = q.getColumn(5).getInt64();
        return {{"day", q.getColumn(0).getString()},
                {"data", json::parse(q.getColumn(1).getString())},
                {"vigilance", json::parse(q.getColumn(2).getString())},
                {"reliability", q.getColumn(3).getString()},
                {"model", q.getColumn(4).getString()},
                {"generatedAt", generatedAt},
                {"costUsd", q.getColumn(6).getDouble()},
                {"stale", generatedAt < analyzedAt}};
    });
}

std::optional<std::string> ficheDay(store::Store& store, const std::string& userId,
                                    const std::string& address, int period) {
    // The 0 only fills the `analyzedAt` parameter; the `stale` flag it yields is not used here,
    // just the day.
    const auto f = ficheJson(store, userId, address, period, 0);
    if (f.is_null()) return std::nullopt;
    return f["day"].get<std::string>();
}

void eraseUser(store::Store& store, const std::string& userId) {
    store.write([&](SQLite::Database& db) {
        // Each statement takes the user id as its single parameter, so the same bind serves them
        // all; one added to the list must keep that shape.
        for (const char* sql : {"DELETE FROM trader_follows WHERE user_id = ?",
                                "DELETE FROM trader_names WHERE user_id = ?",
                                "DELETE FROM trader_fiches WHERE user_id = ?"}) {
            SQLite::Statement q(db, sql);
            q.bind(1, userId);
            q.exec();
        }
    });
}

}  // namespace tavro::traders
