/*
 * Keeps ghost runs as rows of `ghost_runs` and moves them from queued to running, then to done or
 * failed. A launch inserts a queued row; the job side picks it with nextRun, claims it with
 * takeUp, reports through saveProgress and ends it with finishRun or failRun. The state in the
 * WHERE clause of each job-side update is the guard: a late call on a row already ended or deleted
 * matches nothing. The user side reads and deletes by run id and user id together.
 */
#include "traders/ghost/ghost_store.h"

#include <openssl/rand.h>

#include <SQLiteCpp/Statement.h>
#include <stdexcept>

namespace tavro::traders::ghost {
namespace {

using nlohmann::json;
using SQLite::Database;
using SQLite::Statement;

// Six random bytes become twelve lower-case hex digits, high half first: 0x3f gives "3f". A failed
// draw throws, so no run is stored under a predictable id.
std::string newId() {
    unsigned char bytes[6];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no randomness for an id");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

// SQL NULL becomes JSON null; other text has to be valid JSON, or the parse throws.
json jsonColumn(const SQLite::Column& c) {
    return c.isNull() ? json(nullptr) : json::parse(c.getString());
}

json nullableReal(const SQLite::Column& c) { return c.isNull() ? json(nullptr) : json(c.getDouble()); }
json nullableText(const SQLite::Column& c) { return c.isNull() ? json(nullptr) : json(c.getString()); }

// summaryOf and runOf read these columns by position, from 0 for id to 14 for impossible. Moving
// or inserting a name means renumbering both; a new one is easiest added at the end.
constexpr const char* kRunColumns =
    "id, address, created_at, state, phase, step, step_done, step_total, error, settings, result, "
    "review, trader_return, copy_return, impossible";

// One line of the list: the two returns come from their own columns, so the large result and
// review texts are not parsed. settings and impossible are parsed without a null check and must
// hold JSON text.
json summaryOf(Statement& q) {
    return {{"id", q.getColumn(0).getString()},
            {"address", q.getColumn(1).getString()},
            {"createdAt", q.getColumn(2).getInt64()},
            {"state", q.getColumn(3).getString()},
            {"settings", json::parse(q.getColumn(9).getString())},
            {"traderReturnPct", nullableReal(q.getColumn(12))},
            {"copyReturnPct", nullableReal(q.getColumn(13))},
            {"error", nullableText(q.getColumn(8))},
            {"impossible", json::parse(q.getColumn(14).getString())}};
}

json runOf(Statement& q) {
    json progress = nullptr;
    // saveProgress writes the three step columns together, so step alone tells whether there is
    // progress to show; takeUp, failRun and finishRun clear them.
    if (!q.getColumn(5).isNull())
        progress = {{"step", q.getColumn(5).getString()},
                    {"done", q.getColumn(6).getInt()},
                    {"total", q.getColumn(7).getInt()}};
    return {{"id", q.getColumn(0).getString()},
            {"address", q.getColumn(1).getString()},
            {"createdAt", q.getColumn(2).getInt64()},
            {"state", q.getColumn(3).getString()},
            {"phase", nullableText(q.getColumn(4))},
            {"progress", progress},
            {"error", nullableText(q.getColumn(8))},
            {"settings", json::parse(q.getColumn(9).getString())},
            {"result", jsonColumn(q.getColumn(10))},
            {"review", jsonColumn(q.getColumn(11))},
            {"disclaimer", kDisclaimer}};
}

GhostSettings settingsOf(const std::string& text) {
    auto j = json::parse(text);
    // Stored settings go through the same bounds as a launch body, so tightening a bound makes
    // takeUp throw on older rows outside it.
    return settingsFrom(j);
}

}  // namespace

std::string launchRun(store::Store& store, const std::string& userId, const std::string& address,
                      const GhostSettings& settings, std::int64_t nowMs) {
    const auto id = newId();
    store.write([&](Database& db) {
        Statement q(db,
                    "INSERT INTO ghost_runs (id, user_id, address, created_at, state, settings) "
                    "VALUES (?, ?, ?, ?, 'queued', ?)");
        // The id is drawn before the write, and the caller gets it back while the run is still
        // queued.
        q.bind(1, id);
        q.bind(2, userId);
        q.bind(3, address);
        q.bind(4, static_cast<std::int64_t>(nowMs));
        q.bind(5, settingsJson(settings).dump());
        q.exec();
    });
    return id;
}

json runJson(store::Store& store, const std::string& userId, const std::string& id) {
    return store.read([&](Database& db) -> json {
        Statement q(db, std::string("SELECT ") + kRunColumns +
                            " FROM ghost_runs WHERE id = ? AND user_id = ?");
        q.bind(1, id);
        q.bind(2, userId);
        // An unknown id and another user's run give the same null, so the answer does not reveal
        // that the run exists.
        if (!q.executeStep()) return nullptr;
        return runOf(q);
    });
}

json listJson(store::Store& store, const std::string& userId, const std::optional<std::string>& address) {
    return store.read([&](Database& db) {
        Statement q(db, std::string("SELECT ") + kRunColumns +
                            " FROM ghost_runs WHERE user_id = ? AND (? IS NULL OR address = ?) "
                            "ORDER BY created_at DESC, id DESC");
        q.bind(1, userId);
        // Without an address, parameters 2 and 3 stay unbound, which SQLite reads as NULL: `? IS
        // NULL` then holds and every run of the user is listed.
        if (address) {
            q.bind(2, *address);
            q.bind(3, *address);
        }
        // Starts as an array so that a user without runs gets [] and not null.
        json runs = json::array();
        while (q.executeStep()) runs.push_back(summaryOf(q));
        return runs;
    });
}

Deletion deleteRun(store::Store& store, const std::string& userId, const std::string& id) {
    return store.write([&](Database& db) {
        Statement q(db, "SELECT state FROM ghost_runs WHERE id = ? AND user_id = ?");
        q.bind(1, id);
        q.bind(2, userId);
        if (!q.executeStep()) return Deletion::unknown;
        const auto state = q.getColumn(0).getString();
        // An active run is refused because a job may still be writing to it; it has to end first.
        if (state == "queued" || state == "running") return Deletion::active;
        // The id alone is enough here, as the select above has already settled that the run
        // belongs to the user.
        Statement d(db, "DELETE FROM ghost_runs WHERE id = ?");
        d.bind(1, id);
        d.exec();
        return Deletion::deleted;
    });
}

std::optional<ChartSource> chartSource(store::Store& store, const std::string& userId,
                                       const std::string& id) {
    return store.read([&](Database& db) -> std::optional<ChartSource> {
        Statement q(db, "SELECT state, result, chart FROM ghost_runs WHERE id = ? AND user_id = ?");
        q.bind(1, id);
        q.bind(2, userId);
        if (!q.executeStep()) return std::nullopt;
        // result and chart are filled by finishRun, so the state lets the caller tell a run still
        // under way from a failed one when both are null.
        return ChartSource{q.getColumn(0).getString(), jsonColumn(q.getColumn(1)),
                           jsonColumn(q.getColumn(2))};
    });
}

std::optional<std::string> nextRun(store::Store& store) {
    return store.read([&](Database& db) -> std::optional<std::string> {
        // In SQLite `state = 'running'` is 1 or 0, so DESC puts a running row first: one created
        // at 200 comes before a queued one created at 100. This is a plain read; the claim is made
        // by takeUp.
        Statement q(db,
                    "SELECT id FROM ghost_runs WHERE state IN ('queued', 'running') "
                    "ORDER BY state = 'running' DESC, created_at, id LIMIT 1");
        if (!q.executeStep()) return std::nullopt;
        return q.getColumn(0).getString();
    });
}

std::optional<GhostJob> takeUp(store::Store& store, const std::string& id) {
    return store.write([&](Database& db) -> std::optional<GhostJob> {
        // 'running' is accepted as well as 'queued' so that a run interrupted midway can be taken
        // up again. Each claim adds an attempt and clears the progress left by the previous one.
        Statement up(db,
                     "UPDATE ghost_runs SET state = 'running', attempts = attempts + 1, phase = NULL, "
                     "step = NULL, step_done = NULL, step_total = NULL "
                     "WHERE id = ? AND state IN ('queued', 'running')");
        up.bind(1, id);
        // No row changed means the run ended or was deleted since nextRun named it; the caller
        // gets nullopt and can ask for another.
        if (up.exec() == 0) return std::nullopt;
        Statement q(db,
                    "SELECT user_id, address, created_at, settings, attempts FROM ghost_runs WHERE id = ?");
        q.bind(1, id);
        // The row is there, since the update just matched it within the same write. attempts is
        // read after that update and so includes the present one: 1 on a first claim from 0.
        q.executeStep();
        GhostJob job;
        job.id = id;
        job.userId = q.getColumn(0).getString();
        job.address = q.getColumn(1).getString();
        job.createdAt = q.getColumn(2).getInt64();
        job.settings = settingsOf(q.getColumn(3).getString());
        job.attempts = q.getColumn(4).getInt();
        return job;
    });
}

// Takes back the attempt added by takeUp and leaves the state at 'running', so nextRun offers the
// run first next time. Claimed from 1 to 2, it returns to 1 and the next claim makes it 2 again;
// the floor keeps the count from going below 0.
void releaseRun(store::Store& store, const std::string& id) {
    store.write([&](Database& db) {
        Statement q(db, "UPDATE ghost_runs SET attempts = MAX(0, attempts - 1) WHERE id = ? AND state = 'running'");
        q.bind(1, id);
        q.exec();
    });
}

void saveProgress(store::Store& store, const std::string& id, const std::string& phase,
                  const std::string& step, int done, int total) {
    store.write([&](Database& db) {
        Statement q(db,
                    "UPDATE ghost_runs SET phase = ?, step = ?, step_done = ?, step_total = ? "
                    "WHERE id = ? AND state = 'running'");
        q.bind(1, phase);
        q.bind(2, step);
        q.bind(3, done);
        q.bind(4, total);
        q.bind(5, id);
        q.exec();
    });
}

// A queued run can fail too, without having been taken up, whereas finishRun requires a running
// one.
void failRun(store::Store& store, const std::string& id, const std::string& error,
             const json& impossible, std::int64_t nowMs) {
    store.write([&](Database& db) {
        Statement q(db,
                    "UPDATE ghost_runs SET state = 'failed', error = ?, impossible = ?, finished_at = ?, "
                    "phase = NULL, step = NULL, step_done = NULL, step_total = NULL "
                    "WHERE id = ? AND state IN ('queued', 'running')");
        q.bind(1, error);
        // dump() turns even a JSON null into the text `null`, so summaryOf can still parse the
        // column.
        q.bind(2, impossible.dump());
        q.bind(3, static_cast<std::int64_t>(nowMs));
        q.bind(4, id);
        q.exec();
    });
}

// Works on the caller's open Database, unlike the other functions here, so the result can be saved
// within the same write as the caller's other changes.
void finishRun(Database& db, const std::string& id, const json& result, const json& chart,
               const json& review, std::int64_t nowMs) {
    Statement q(db,
                "UPDATE ghost_runs SET state = 'done', result = ?, chart = ?, review = ?, "
                "trader_return = ?, copy_return = ?, finished_at = ?, phase = NULL, step = NULL, "
                "step_done = NULL, step_total = NULL WHERE id = ? AND state = 'running'");
    q.bind(1, result.dump());
    q.bind(2, chart.dump());
    q.bind(3, review.dump());
    // Copied into columns of their own for the list. A result without either return throws here,
    // before the update has run.
    q.bind(4, result.at("trader").at("returnPct").get<double>());
    q.bind(5, result.at("copy").at("returnPct").get<double>());
    q.bind(6, static_cast<std::int64_t>(nowMs));
    q.bind(7, id);
    // The throw tells the caller that the run was ended or deleted meanwhile, so its result was
    // not stored.
    if (q.exec() == 0) throw std::runtime_error("the ghost run is no longer running");
}

// Removes runs in any state, even a running one: its later saveProgress then changes nothing and
// its finishRun throws.
void eraseUser(store::Store& store, const std::string& userId) {
    store.write([&](Database& db) {
        Statement q(db, "DELETE FROM ghost_runs WHERE user_id = ?");
        q.bind(1, userId);
        q.exec();
    });
}

}  // namespace tavro::traders::ghost
