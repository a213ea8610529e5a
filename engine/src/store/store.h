#pragma once
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/migration.h"

namespace tavro::store {

// The database cannot be used (unreadable, newer than this engine, failed step). `what()` is
// for the log and the command line, never for an HTTP answer.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace detail {
// What a function given to `read`/`write` takes: the plain database or the connection.
template <typename F>
inline constexpr bool takesDatabase = std::is_invocable_v<F&, SQLite::Database&>;
template <typename F>
using CallResult =
    typename std::conditional_t<takesDatabase<F>, std::invoke_result<F&, SQLite::Database&>,
                                std::invoke_result<F&, Connection&>>::type;
template <typename F>
CallResult<F> call(F& f, Connection& c) {
    if constexpr (takesDatabase<F>)
        return f(c.db());
    else
        return f(c);
}
}  // namespace detail

// The engine's SQLite database in WAL mode. Writes go through one connection, one transaction
// per change; reads use a fixed pool of their own connections, so readers never wait on a
// writer and never see half a change. Areas extend it with functions over `read`/`write`.
//
// The function given to `read` or `write` takes either the `SQLite::Database&` or the
// `store::Connection&` (the same connection with its cache of prepared statements: hot paths use
// `c.prepare(sql)` rather than compiling a statement on every call).
class Store {
  public:
    // Readers at most: beyond, a read waits for a connection to come free rather than opening one
    // more (each new connection would read the schema again and hold its own page cache).
    static constexpr std::size_t kReaders = 16;

    // Opens (creating if missing) and runs the pending steps of `steps`, one transaction each.
    explicit Store(const std::filesystem::path& file,
                   std::span<const Migration> steps = migrations());
    ~Store();

    // Runs `change` inside one immediate transaction; commits when it returns, rolls back when
    // it throws (and rethrows).
    template <typename F>
    auto write(F&& change) -> detail::CallResult<F> {
        const WriteScope scope;
        std::lock_guard lock(writeMutex_);
        Transaction tx(*writer_, Transaction::Kind::immediate);
        if constexpr (std::is_void_v<detail::CallResult<F>>) {
            detail::call(change, *writer_);
            tx.commit();
        } else {
            auto result = detail::call(change, *writer_);
            tx.commit();
            return result;
        }
    }

    // Runs `query` on a reader connection inside one read transaction (a consistent snapshot). A
    // read inside another read of the same thread shares its connection and snapshot.
    template <typename F>
    auto read(F&& query) -> detail::CallResult<F> {
        Lease lease(*this);
        if (lease.nested) return detail::call(query, *lease.connection);
        Transaction tx(*lease.connection, Transaction::Kind::deferred);
        return detail::call(query, *lease.connection);
    }

    int schemaVersion();
    const std::filesystem::path& file() const { return file_; }

  private:
    // A reader connection for the time of one read, taken from the pool (waiting for one when
    // all are lent) and given back at the end.
    struct Lease {
        explicit Lease(Store& s);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Store& store;
        Connection* connection = nullptr;
        bool nested = false;
        const Store* outerStore;  // the read this one is inside, of another store, if any
        Connection* outerConnection;
    };
    // A read inside a write sees what is committed, as any other read: it takes its own
    // connection even when the write itself runs inside a read.
    struct WriteScope {
        WriteScope();
        ~WriteScope();
        const Store* store;
        Connection* connection;
    };
    std::unique_ptr<SQLite::Database> open(bool writer) const;

    std::filesystem::path file_;
    std::unique_ptr<Connection> writer_;
    std::mutex writeMutex_;
    std::mutex poolMutex_;
    std::condition_variable poolFreed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t opened_ = 0;
};

// Sets SQLite up for the whole process before its first connection: no memory statistics (they
// take one global mutex around every allocation of every connection). Idempotent; the store
// calls it before opening anything. False when SQLite had already started (too late).
bool configureSqlite();

// Runs the steps of `steps` newer than the database's version, each in its own transaction with
// its version row. Throws StoreError when the database is newer than the list or a step fails
// (that step leaves nothing behind).
void migrate(SQLite::Database& db, std::span<const Migration> steps);

}  // namespace tavro::store
