/*
 * Runs the server and a separate seeding tool on one data directory, kills both with SIGKILL
 * during their writes, then compares the database with what the tool had reported. The row ids
 * printed by the tool are the record of what was committed, so those ids must be found afterwards.
 * The same owner then claims again on a restarted engine.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "store/store.h"
#include "support/engine_process.h"
#include "support/temp_dir.h"

// kill -9 in the middle of writes, by the server and by a tool beside it, loses nothing that was
// committed and leaves a sound database.
TEST(Fault, KillDuringWritesLosesNothingCommitted) {
    TempDir dir;
    const auto data = dir.path() / "data";
    const std::string owner =
        R"({"userId":"0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21","email":"a@b.fr"})";
    const httplib::Headers preview = {{"Sec-Fetch-Site", "same-origin"}};
    EngineProcess engine(data);
    ASSERT_TRUE(engine.ready());
    ASSERT_EQ(
        engine.client()->Post("/api/account/claim", preview, owner, "application/json")->status,
        200);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The tool's output goes into the pipe. Our own copy of the write end is closed next, or
    // draining the pipe would never meet its end.
    const pid_t writer = EngineProcess::spawn(
        {"--data-dir", data.string(), "--log-level", "error", "seed", "soak", "--count", "1000000"},
        out[1], -1);
    ::close(out[1]);
    // Let it commit a few hundred rows while the server also writes, then kill both mid-stride.
    std::string seen;
    char buf[4096];
    while (std::count(seen.begin(), seen.end(), '\n') < 300) {
        const auto n = ::read(out[0], buf, sizeof buf);
        ASSERT_GT(n, 0) << "the writer stopped early";
        seen.append(buf, static_cast<std::size_t>(n));
        engine.client()->Post("/api/account/release", preview,
                              R"({"userId":"5d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6"})",
                              "application/json");
    }
    ::kill(writer, SIGKILL);
    engine.stop(SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // Ids printed before the kill may still wait in the pipe, and they count as committed too.
    seen += EngineProcess::drain(out[0]);

    std::set<long> committed;
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) committed.insert(std::stol(line));
    ASSERT_GE(committed.size(), 300u);

    {
        tavro::store::Store store(data / "tavro.db");
        const auto [check, missing] = store.read([&](SQLite::Database& db) {
            const auto integrity = db.execAndGet("PRAGMA integrity_check").getString();
            std::size_t lost = 0;
            SQLite::Statement q(db, "SELECT 1 FROM soak_rows WHERE id = ?");
            for (const auto id : committed) {
                // The statement is reused, and SQLite needs a reset before new values are bound.
                q.reset();
                q.bind(1, static_cast<std::int64_t>(id));
                lost += q.executeStep() ? 0 : 1;
            }
            return std::pair{integrity, lost};
        });
        EXPECT_EQ(check, "ok");
        EXPECT_EQ(missing, 0u);
    }

    EngineProcess again(data);
    ASSERT_TRUE(again.ready());
    const auto r = again.client()->Post("/api/account/claim", preview, owner, "application/json");
    ASSERT_TRUE(r);
    // first would be true if the earlier claim had been lost.
    EXPECT_EQ(nlohmann::json::parse(r->body)["first"], false);  // the owner survived the kill
}
