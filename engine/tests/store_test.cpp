/*
 * Checks how a store brings a SQLite file up to date through an ordered list of migrations and how
 * it undoes a change that throws. Each test opens a Store on a file in a TempDir, and the
 * constructor either applies the missing steps or throws StoreError. Tests that open the same file
 * twice close the first store, or let its constructor fail, before the second one starts.
 */
#include <gtest/gtest.h>

#include "store/store.h"
#include "temp_dir.h"

using tavro::store::Migration;
using tavro::store::Store;
using tavro::store::StoreError;

namespace {
const Migration kV1{1, "core", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL);"};
// Rows that exist before this step read 0 in the new column; SQLite would refuse a NOT NULL column
// here without a default.
const Migration kV2{2, "later", "ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0;"};
// Fails at its second statement, after the first has created a table that must then disappear.
const Migration kBroken{3, "broken", "CREATE TABLE half (id INTEGER); INSERT INTO nowhere VALUES (1);"};
}  // namespace

TEST(Store, UpgradesAnOldDatabaseKeepingItsRows) {
  TempDir dir;
  const auto file = dir.path() / "t.db";
  {
    const Migration v1[] = {kV1};
    Store old(file, v1);
    old.write([](SQLite::Database& db) { db.exec("INSERT INTO notes(text) VALUES ('gardée')"); });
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
  const Migration good[] = {kV1, kV2};
  Store store(file, good);
  // A recorded version 3 would make this second opening fail, since its list ends at 2.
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
  EXPECT_THROW(Store(file, v1), StoreError);
  const Migration backwards[] = {kV2, kV1};
  // Uses another file, so the version stored in the first one cannot be the cause.
  EXPECT_THROW(Store(dir.path() / "other.db", backwards), StoreError);
}

TEST(Store, AThrowingChangeIsRolledBack) {
  TempDir dir;
  const Migration v1[] = {kV1};
  Store store(dir.path() / "t.db", v1);
  EXPECT_THROW(store.write([](SQLite::Database& db) {
    db.exec("INSERT INTO notes(text) VALUES ('perdue')");
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  const auto count = store.read([](SQLite::Database& db) { return db.execAndGet("SELECT COUNT(*) FROM notes").getInt(); });
  EXPECT_EQ(count, 0);
  EXPECT_EQ(store.read([](SQLite::Database& db) { return db.execAndGet("PRAGMA journal_mode").getString(); }), "wal");
}

TEST(Store, TheEngineListStartsWithCoreAndIsOrdered) {
  const auto list = tavro::store::migrations();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().version, 1);
  EXPECT_EQ(list.front().area, "core");
  // Starts at 1 because each version is compared with the one before it.
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i].version, list[i - 1].version);
  TempDir dir;
  Store store(dir.path() / "t.db");
  EXPECT_EQ(store.schemaVersion(), list.back().version);
}
