#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "store/migration.h"

namespace tavro::store {

// The database cannot be used (unreadable, newer than this engine, failed step). `what()` is
// for the log and the command line, never for an HTTP answer.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine's SQLite database in WAL mode. Writes go through one connection, one transaction
// per change; reads use a small pool of their own connections, so readers never wait on a
// writer and never see half a change. Areas extend it with functions over `read`/`write`.
class Store {
 public:
  // Opens (creating if missing) and runs the pending steps of `steps`, one transaction each.
  explicit Store(const std::filesystem::path& file,
                 std::span<const Migration> steps = migrations());
  ~Store();

  // Runs `change` inside one immediate transaction; commits when it returns, rolls back when
  // it throws (and rethrows).
  template <typename F>
  auto write(F&& change) -> decltype(change(std::declval<SQLite::Database&>())) {
    std::lock_guard lock(writeMutex_);
    SQLite::Transaction tx(*writer_, SQLite::TransactionBehavior::IMMEDIATE);
    if constexpr (std::is_void_v<decltype(change(*writer_))>) {
      change(*writer_);
      tx.commit();
    } else {
      auto result = change(*writer_);
      tx.commit();
      return result;
    }
  }

  // Runs `query` on a reader connection inside one read transaction (a consistent snapshot).
  template <typename F>
  auto read(F&& query) -> decltype(query(std::declval<SQLite::Database&>())) {
    Lease lease(*this);
    SQLite::Transaction tx(*lease.db, SQLite::TransactionBehavior::DEFERRED);
    return query(*lease.db);
  }

  int schemaVersion();
  const std::filesystem::path& file() const { return file_; }

 private:
  struct Lease {
    explicit Lease(Store& s);
    ~Lease();
    Store& store;
    std::unique_ptr<SQLite::Database> owned;
    SQLite::Database* db;
  };
  std::unique_ptr<SQLite::Database> open(bool writer) const;

  std::filesystem::path file_;
  std::unique_ptr<SQLite::Database> writer_;
  std::mutex writeMutex_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<SQLite::Database>> pool_;
};

// Runs the steps of `steps` newer than the database's version, each in its own transaction with
// its version row. Throws StoreError when the database is newer than the list or a step fails
// (that step leaves nothing behind).
void migrate(SQLite::Database& db, std::span<const Migration> steps);

}  // namespace tavro::store
