/*
 * Runs the store against real SQLite files, with a TempDir for each test. Opening a Store applies
 * a list of migrations to the file; after that, write runs a callback whose change is undone if it
 * throws, and read hands back what its callback returns. Callbacks take either the raw
 * SQLite::Database or the store's Connection, which keeps prepared statements for reuse. The last
 * tests cover statement reuse, the limited pool of read connections and SQLite's memory counter.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <set>
#include <thread>

#include "support/temp_dir.h"

using tavro::store::Connection;
using tavro::store::Migration;
using tavro::store::Store;
using tavro::store::StoreError;

namespace {
const Migration kV1{1, "core", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL);"};
// SQLite accepts a NOT NULL column in ADD COLUMN only with a non-null default, and existing rows
// then read that default.
const Migration kV2{2, "later", "ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0;"};
// The first statement succeeds and the second fails for want of a table, so the step breaks with a
// table already created.
const Migration kBroken{3, "broken",
                        "CREATE TABLE half (id INTEGER); INSERT INTO nowhere VALUES (1);"};
}  // namespace

TEST(Store, UpgradesAnOldDatabaseKeepingItsRows) {
    TempDir dir;
    const auto file = dir.path() / "t.db";
    {
        // This scope closes the first store before the same file is opened with the longer list.
        const Migration v1[] = {kV1};
        Store old(file, v1);
        old.write(
            [](SQLite::Database& db) { db.exec("INSERT INTO notes(text) VALUES ('gardée')"); });
    }
    const Migration both[] = {kV1, kV2};
    Store store(file, both);
    EXPECT_EQ(store.schemaVersion(), 2);
    const auto row = store.read([](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT text, pinned FROM notes");
        q.executeStep();
        return q.getColumn(0).getString() + "/" + std::to_string(q.getColumn(1).getInt());
    });
    EXPECT_EQ(row, "gardée/0");
}

TEST(Store, AFailedStepLeavesNothingBehind) {
    TempDir dir;
    const auto file = dir.path() / "t.db";
    const Migration steps[] = {kV1, kV2, kBroken};
    EXPECT_THROW(Store(file, steps), StoreError);
    // Version 2 is reached whether the failed run kept steps 1 and 2 or undid them too; what must
    // be gone is the table from step 3.
    const Migration good[] = {kV1, kV2};
    Store store(file, good);
    EXPECT_EQ(store.schemaVersion(), 2);
    const auto halfExists = store.read([](SQLite::Database& db) { return db.tableExists("half"); });
    EXPECT_FALSE(halfExists);
}

TEST(Store, RefusesADatabaseFromANewerEngineAndMisorderedSteps) {
    TempDir dir;
    const auto file = dir.path() / "t.db";
    {
        const Migration both[] = {kV1, kV2};
        Store newer(file, both);
    }
    const Migration v1[] = {kV1};
    // The file is at version 2 and this list ends at 1, so the constructor has to refuse it.
    EXPECT_THROW(Store(file, v1), StoreError);
    const Migration backwards[] = {kV2, kV1};
    // A new file, so the refusal can come only from the order 2, 1 and not from a stored version.
    EXPECT_THROW(Store(dir.path() / "other.db", backwards), StoreError);
}

TEST(Store, AThrowingChangeIsRolledBack) {
    TempDir dir;
    const Migration v1[] = {kV1};
    Store store(dir.path() / "t.db", v1);
    // The callback's exception must come out of write as a std::runtime_error, after the insert
    // has been undone.
    EXPECT_THROW(store.write([](SQLite::Database& db) {
        db.exec("INSERT INTO notes(text) VALUES ('perdue')");
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    const auto count = store.read(
        [](SQLite::Database& db) { return db.execAndGet("SELECT COUNT(*) FROM notes").getInt(); });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(store.read([](SQLite::Database& db) {
        return db.execAndGet("PRAGMA journal_mode").getString();
    }),
              "wal");
}

TEST(Store, TheEngineListStartsWithCoreAndIsOrdered) {
    const auto list = tavro::store::migrations();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().version, 1);
    EXPECT_EQ(list.front().area, "core");
    // Strictly greater, so a repeated version fails as well; gaps are allowed.
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i].version, list[i - 1].version);
    TempDir dir;
    Store store(dir.path() / "t.db");
    EXPECT_EQ(store.schemaVersion(), list.back().version);
}

TEST(Store, KeepsPreparedStatementsPerConnectionAndClearsThemBetweenUses) {
    TempDir dir;
    const Migration v1[] = {kV1};
    Store store(dir.path() / "t.db", v1);
    store.write([](Connection& c) {
        // q is released at the end of each pass, so the next prepare of the same text can take the
        // same statement again.
        for (const char* text : {"une", "deux", "trois"}) {
            auto q = c.prepare("INSERT INTO notes(text) VALUES (?)");
            q->bind(1, text);
            q->exec();
        }
        EXPECT_EQ(c.cachedStatements(), 2u);  // BEGIN IMMEDIATE and the insert, once each
    });
    store.read([](Connection& c) {
        // The connection may already hold statements, so the test checks an increase of one, not a
        // total.
        const auto before = c.cachedStatements();
        {
            auto q = c.prepare("SELECT COUNT(*) FROM notes WHERE text = ?");
            q->bind(1, "deux");
            ASSERT_TRUE(q->executeStep());
            EXPECT_EQ(q->getColumn(0).getInt(), 1);
        }
        // Reused: reset, and the value bound before is gone (NULL matches nothing).
        auto again = c.prepare("SELECT COUNT(*) FROM notes WHERE text = ?");
        ASSERT_TRUE(again->executeStep());
        EXPECT_EQ(again->getColumn(0).getInt(), 0);
        EXPECT_EQ(c.cachedStatements(), before + 1);
    });
    // A statement still being stepped is never reset under its user: the same text used inside
    // its loop gets a statement of its own.
    const auto pairs = store.read([](Connection& c) {
        int seen = 0;
        auto outer = c.prepare("SELECT text FROM notes ORDER BY id");
        while (outer->executeStep()) {
            auto inner = c.prepare("SELECT text FROM notes ORDER BY id");
            while (inner->executeStep()) ++seen;
        }
        return seen;
    });
    // Three outer rows times three inner rows make 9; one shared statement would have disturbed
    // the outer loop.
    EXPECT_EQ(pairs, 9);
}

TEST(Store, AThrowingChangeThroughTheConnectionIsRolledBack) {
    TempDir dir;
    const Migration v1[] = {kV1};
    Store store(dir.path() / "t.db", v1);
    EXPECT_THROW(store.write([](Connection& c) {
        c.execute("INSERT INTO notes(text) VALUES ('perdue')");
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    // A second write shows that the failed one left no transaction open. Had its row survived,
    // group_concat would list both.
    store.write([](Connection& c) { c.execute("INSERT INTO notes(text) VALUES ('gardée')"); });
    EXPECT_EQ(store.read([](Connection& c) {
        auto q = c.prepare("SELECT group_concat(text) FROM notes");
        q->executeStep();
        return q->getColumn(0).getString();
    }),
              "gardée");
}

// More readers than connections: they wait their turn on the pool's connections, and a read
// inside a read shares its connection, so it never waits on itself.
TEST(Store, ReadersWaitForAPooledConnection) {
    TempDir dir;
    const Migration v1[] = {kV1};
    Store store(dir.path() / "t.db", v1);
    std::mutex m;
    std::set<sqlite3*> handles;
    std::atomic<int> inside{0}, most{0}, done{0};
    std::vector<std::jthread> readers;
    // Three threads per connection, so some have to wait.
    for (std::size_t i = 0; i < 3 * Store::kReaders; ++i)
        readers.emplace_back([&] {
            store.read([&](SQLite::Database& db) {
                const int now = ++inside;
                int seen = most.load();
                // Records the highest count seen. A failed exchange reloads seen, so the loop ends
                // once now is stored or another thread has stored at least as much.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                {
                    std::lock_guard lock(m);
                    handles.insert(db.getHandle());
                }
                // If the nested read needed a second connection, readers holding all of them could
                // wait for each other forever.
                const auto same = store.read([](SQLite::Database& d) { return d.getHandle(); });
                EXPECT_EQ(same, db.getHandle());
                // Holding the connection for a moment lets readers overlap, which the last check
                // needs.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --inside;
            });
            ++done;
        });
    // Destroying a jthread joins it, so every reader has finished before the counters are checked.
    readers.clear();
    EXPECT_EQ(done.load(), static_cast<int>(3 * Store::kReaders));
    EXPECT_LE(handles.size(), Store::kReaders);
    EXPECT_LE(most.load(), static_cast<int>(Store::kReaders));
    EXPECT_GT(most.load(), 1);
}

// Memory statistics take a global mutex around every allocation; the store turns them off
// before SQLite starts, which leaves the counter at zero whatever is allocated.
TEST(Store, RunsSqliteWithoutMemoryStatistics) {
    TempDir dir;
    Store store(dir.path() / "t.db");
    // Makes SQLite do some work, and so allocate, before the counter is read.
    store.read([](SQLite::Database& db) { db.execAndGet("SELECT COUNT(*) FROM sqlite_master"); });
    EXPECT_EQ(sqlite3_memory_used(), 0);
}
