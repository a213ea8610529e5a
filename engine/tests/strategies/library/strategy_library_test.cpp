/*
 * Exercises the strategy library below its routes, against a real store on a database file in a
 * temporary directory. Strategies are created, saved as drafts or locked versions, trashed,
 * restored and purged, with each call given its time explicitly, so no clock is involved. Results
 * are read back through the library's own functions, and by plain SQL where a test must see rows
 * whoever owns them. The id format, the built-in templates and the demonstration seed are checked
 * here too.
 */
#include <gtest/gtest.h>

#include <set>

#include "ids/prefixed_ids.h"
#include "rules/canonical.h"
#include "rules/lines.h"
#include "rules/lines_reader.h"
#include "rules/validate.h"
#include "store/store.h"
#include "strategies/library/strategy_seed.h"
#include "strategies/library/strategy_store.h"
#include "strategies/library/templates.h"
#include "support/temp_dir.h"
#include "support/users.h"

namespace tavro::rules {
namespace {

using ids::isFileId;
using ids::isStrategyId;
using ids::newFileId;
using ids::newStrategyId;
using nlohmann::json;
using support::kAlice;
using support::kBob;

// Milliseconds, like the times passed to the store; tests add small offsets to tell one write from
// another.
constexpr std::int64_t kNow = 1'780'000'000'000;
constexpr std::int64_t kDay = 24 * 3600 * 1000;

class StrategyLibrary : public ::testing::Test {
  protected:
    void SetUp() override { store_ = std::make_unique<store::Store>(dir_.path() / "tavro.db"); }
    // Closes the database while the directory that holds its file still exists.
    void TearDown() override { store_.reset(); }

    // Returns a copy, so a test can edit the rules without touching the shared template list.
    static json rules() { return templates().front().rules; }

    // Counts the rows of all users. The table name is joined into the SQL because an identifier
    // cannot be bound as a parameter: pass literals only.
    int rows(const char* table) {
        return store_->read([&](SQLite::Database& db) {
            return db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt();
        });
    }

    TempDir dir_;
    std::unique_ptr<store::Store> store_;
};

TEST_F(StrategyLibrary, ADraftIsRewrittenAndALockedVersionLeadsToTheNext) {
    const auto id = createStrategy(*store_, kAlice, "Rebond", kNow);
    auto list = listStrategies(*store_, kAlice);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].latest);
    EXPECT_EQ(list[0].versionCount, 0);

    auto r = rules();
    // The result is the version number written, and the `false` leaves it a draft. The next save
    // therefore returns 1 again, and only after the lock does a save return 2.
    EXPECT_EQ(saveVersion(*store_, kAlice, id, r, "", false, kNow + 1), 1);
    r["sizing"]["riskPct"] = 2;
    EXPECT_EQ(saveVersion(*store_, kAlice, id, r, "plus de risque", false, kNow + 2),
              1);  // the draft, rewritten
    EXPECT_TRUE(lockVersion(*store_, kAlice, id, 1, kNow + 3));
    r["sizing"]["riskPct"] = 0.5;
    // With `true` the new version is saved and locked in one call.
    EXPECT_EQ(saveVersion(*store_, kAlice, id, r, "", true, kNow + 4), 2);

    const auto detail = readStrategy(*store_, kAlice, id);
    ASSERT_TRUE(detail && detail->shown);
    EXPECT_EQ(detail->shown->version, 2);
    EXPECT_EQ(detail->shown->rules["sizing"]["riskPct"], 0.5);
    ASSERT_EQ(detail->versions.size(), 2u);
    // Versions are listed newest first, so index 1 is version 1. It carries the note of the
    // rewrite, not the empty one of the first save.
    EXPECT_EQ(detail->versions[1].status, "locked");
    EXPECT_EQ(detail->versions[1].changeNote, "plus de risque");
    EXPECT_EQ(detail->versions[1].lockedAt, kNow + 3);
    // Version 1 kept the 2 of its last rewrite; the 0.5 went to version 2 alone.
    const auto first = readStrategy(*store_, kAlice, id, 1);
    EXPECT_EQ(first->shown->rules["sizing"]["riskPct"], 2);
    // An unknown version still finds the strategy; only `shown` is empty.
    EXPECT_FALSE(readStrategy(*store_, kAlice, id, 3)->shown);
    EXPECT_EQ(listStrategies(*store_, kAlice)[0].strategy.updatedAt, kNow + 4);
}

TEST_F(StrategyLibrary, ALockedVersionNeverChangesEvenThroughSql) {
    const auto id = createStrategy(*store_, kAlice, "Rebond", kNow);
    saveVersion(*store_, kAlice, id, rules(), "", true, kNow);
    // These statements go round `saveVersion`, so the refusal has to come from the database
    // itself.
    EXPECT_THROW(store_->write([&](SQLite::Database& db) {
        db.exec("UPDATE strategy_versions SET rules = '{}' WHERE version = 1");
    }),
                 SQLite::Exception);
    EXPECT_THROW(
        store_->write([&](SQLite::Database& db) { db.exec("DELETE FROM strategy_versions"); }),
        SQLite::Exception);
    EXPECT_EQ(readStrategy(*store_, kAlice, id)->shown->rules, json::parse(json(rules()).dump()));
}

TEST_F(StrategyLibrary, InvalidRulesAreRefusedAndNothingIsSaved) {
    const auto id = createStrategy(*store_, kAlice, "Rebond", kNow);
    auto bad = rules();
    bad["sizing"]["riskPct"] = -1;
    // Caught by hand because the issues inside the exception are read as well. `FAIL` returns from
    // the test, so a save that went through cannot pass unnoticed.
    try {
        saveVersion(*store_, kAlice, id, bad, "", false, kNow);
        FAIL() << "saved invalid rules";
    } catch (const InvalidRules& e) {
        ASSERT_EQ(e.issues().size(), 1u);
        EXPECT_EQ(e.issues()[0].path, "sizing.riskPct");
    }
    // Creating the strategy wrote no version, so zero rows proves the refused save left nothing
    // behind.
    EXPECT_EQ(rows("strategy_versions"), 0);
}

TEST_F(StrategyLibrary, AnotherUsersStrategyIsUnknown) {
    const auto id = createStrategy(*store_, kAlice, "Rebond", kNow);
    // For the wrong user every call answers as if the id did not exist: an empty list or an empty
    // result, without an exception.
    EXPECT_TRUE(listStrategies(*store_, kBob).empty());
    EXPECT_FALSE(readStrategy(*store_, kBob, id));
    EXPECT_FALSE(saveVersion(*store_, kBob, id, rules(), "", false, kNow));
    EXPECT_FALSE(trashStrategy(*store_, kBob, id, kNow));
    EXPECT_TRUE(readStrategy(*store_, kAlice, id));
}

TEST_F(StrategyLibrary, TheTrashKeepsThirtyDaysThenErasesEverything) {
    const auto id = createStrategy(*store_, kAlice, "Rebond", kNow);
    // Locked on purpose for the end of the test: the purge must remove a version that a plain
    // DELETE is refused.
    saveVersion(*store_, kAlice, id, rules(), "", true, kNow);
    const auto trashed = trashStrategy(*store_, kAlice, id, kNow + kDay);
    ASSERT_TRUE(trashed);
    // Counted from the deletion, not the creation: trashed on day 1, erased from day 31.
    EXPECT_EQ(trashed->purgeAt, kNow + kDay + 30 * kDay);
    EXPECT_EQ(trashed->versionCount, 1);
    EXPECT_TRUE(listStrategies(*store_, kAlice).empty());
    EXPECT_FALSE(readStrategy(*store_, kAlice, id));
    EXPECT_FALSE(trashStrategy(*store_, kAlice, id, kNow + kDay));  // already there

    // One millisecond early erases nothing, while the purge further down, at exactly `purgeAt`,
    // erases: the limit is inclusive.
    EXPECT_EQ(purgeTrash(*store_, trashed->purgeAt - 1), 0);
    ASSERT_EQ(readTrash(*store_, kAlice).size(), 1u);
    EXPECT_TRUE(restoreStrategy(*store_, kAlice, id, kNow + 2 * kDay));
    EXPECT_FALSE(restoreStrategy(*store_, kAlice, id, kNow + 2 * kDay));
    EXPECT_EQ(listStrategies(*store_, kAlice).size(), 1u);

    const auto again = trashStrategy(*store_, kAlice, id, kNow + 3 * kDay);
    EXPECT_EQ(purgeTrash(*store_, again->purgeAt), 1);
    EXPECT_TRUE(readTrash(*store_, kAlice).empty());
    // Counted by SQL, since an empty trash listing alone would not show that the rows are gone.
    EXPECT_EQ(rows("strategies"), 0);
    EXPECT_EQ(rows("strategy_versions"), 0);
}

// The list is one query: each row's market, timeframe and backtest figures must be those of its
// own latest version, whatever the other strategies and versions hold.
TEST_F(StrategyLibrary, TheListCarriesTheLatestVersionsMarketAndFinishedBacktests) {
    const auto empty = createStrategy(*store_, kAlice, "Idée", kNow);
    const auto tested = createStrategy(*store_, kAlice, "Rebond", kNow + 1);
    auto r = rules();
    saveVersion(*store_, kAlice, tested, r, "", true, kNow + 2);
    // Version 2 differs from version 1 in both fields, so a row built from the wrong version shows
    // up.
    r["market"] = "ETH";
    r["timeframe"] = "4h";
    saveVersion(*store_, kAlice, tested, r, "", true, kNow + 3);
    const auto other = createStrategy(*store_, kBob, "Autre", kNow + 4);
    saveVersion(*store_, kBob, other, rules(), "", true, kNow + 5);
    // Six runs, of which two count for `tested`: version 2, done, at +200 and +300. That gives a
    // count of 2 and a last run at +300, although the running and failed ones are later.
    const struct {
        std::string strategy;
        int version;
        const char* status;
        std::int64_t createdAt;
    } runs[] = {
        {tested, 1, "done", kNow + 100},  // an older version's: not counted
        {tested, 2, "done", kNow + 200},    {tested, 2, "done", kNow + 300},
        {tested, 2, "running", kNow + 400}, {tested, 2, "failed", kNow + 500},
        {other, 1, "done", kNow + 600},  // another user's
    };
    store_->write([&](SQLite::Database& db) {
        int n = 0;
        for (const auto& run : runs) {
            SQLite::Statement q(db,
                                "INSERT INTO backtest_runs (id, strategy_id, version, created_at, "
                                "status, years, capital, verification_pct) "
                                "VALUES (?, ?, ?, ?, ?, 1, 10000, 33)");
            // Pre-increment gives each run its own id, from `bt_1` to `bt_6`.
            q.bind(1, "bt_" + std::to_string(++n));
            q.bind(2, run.strategy);
            q.bind(3, run.version);
            q.bind(4, run.createdAt);
            q.bind(5, run.status);
            q.exec();
        }
    });
    const auto list = listStrategies(*store_, kAlice);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].strategy.id, tested);
    EXPECT_EQ(list[0].latest->version, 2);
    EXPECT_EQ(list[0].market, "ETH");
    EXPECT_EQ(list[0].timeframe, "4h");
    EXPECT_EQ(list[0].versionCount, 2);
    EXPECT_EQ(list[0].runCount, 2);
    EXPECT_EQ(list[0].lastRunAt, kNow + 300);
    // The strategy without a version stays in the list, with an empty market, no runs and no last
    // run.
    EXPECT_EQ(list[1].strategy.id, empty);
    EXPECT_FALSE(list[1].latest);
    EXPECT_EQ(list[1].market, "");
    EXPECT_EQ(list[1].runCount, 0);
    EXPECT_FALSE(list[1].lastRunAt);
}

TEST(StrategyIds, AreStrictAndNeverIntegerLike) {
    const auto id = newStrategyId();
    EXPECT_TRUE(isStrategyId(id));
    EXPECT_NE(id, newStrategyId());
    EXPECT_TRUE(isFileId(newFileId()));
    // The accepted form is `st_` and sixteen lowercase hex digits. The list tries fifteen and
    // seventeen digits, capitals, another prefix, a stray `%` and a path.
    for (const char* bad :
         {"", "123", "st_", "st_0123456789abcde", "st_0123456789abcdef0", "st_0123456789ABCDEF",
          "fi_0123456789abcdef", "st_0123456789abcde%", "../st_0123456789ab"})
        EXPECT_FALSE(isStrategyId(bad)) << bad;
    EXPECT_TRUE(isStrategyId("st_0123456789abcdef"));
}

TEST(Templates, AreValidAndDistinct) {
    const auto& list = templates();
    EXPECT_GE(list.size(), 6u);
    EXPECT_LE(list.size(), 12u);
    std::set<std::string> ids;
    for (const auto& t : list) {
        EXPECT_TRUE(validate(t.rules).empty()) << t.id;
        // `insert` reports false in `second` when the id is already in the set, which catches
        // duplicates.
        EXPECT_TRUE(ids.insert(t.id).second) << t.id;
        EXPECT_FALSE(templateJson(t)["lines"].empty()) << t.id;
        EXPECT_TRUE(t.rules.contains("description")) << t.id;
        // Their lines read back as the same rules, as the maker reads them.
        auto words = t.rules;
        // The lines do not give back the name and description, so both are removed before the
        // comparison.
        words.erase("name");
        words.erase("description");
        const auto back = readLines(lines(t.rules));
        EXPECT_TRUE(back.issues.empty()) << t.id;
        // Compared in canonical form, so that key order cannot make equal rules look different.
        EXPECT_EQ(canonicalJson(back.rules), canonicalJson(words)) << t.id;
    }
}

TEST_F(StrategyLibrary, TheSeedHoldsEveryTypeAndStatus) {
    const auto ids = seedLibrary(*store_, kAlice, kNow);
    const auto list = listStrategies(*store_, kAlice);
    // `seedLibrary` returns the ids of all it created, the trashed one included, while the list
    // leaves that one out.
    EXPECT_EQ(list.size(), ids.size() - 1);  // one is in the trash
    std::set<std::string> statuses, types;
    for (const auto& s : list) {
        // `empty` stands here for a strategy that has no version yet.
        statuses.insert(s.latest ? s.latest->status : "empty");
        if (s.latest) types.insert(*s.latest->strategyType);
    }
    EXPECT_EQ(statuses, (std::set<std::string>{"draft", "locked", "empty"}));
    EXPECT_EQ(types, (std::set<std::string>{"systematic", "hybrid", "discretionary"}));
    EXPECT_EQ(readTrash(*store_, kAlice).size(), 1u);
}

}  // namespace
}  // namespace tavro::rules
