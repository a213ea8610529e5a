/*
 * Opens the SQLite database, brings its schema up to date and lends reader connections. The
 * constructor sets up the writer and migrates before any reader can open, so reads find the
 * finished schema. Each read holds a Lease, which shares the connection of an enclosing read on
 * the same thread, takes an idle one or opens another within the bound. Two thread-local pointers
 * record the enclosing read; WriteScope hides them during a write and restores them afterwards.
 */
#include "store/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "log/log.h"

namespace tavro::store {

namespace {
// How long a connection waits on a lock held by another before SQLite reports it busy.
constexpr int kBusyTimeoutMs = 5000;

// Before main, so before any connection of any part of the program.
[[maybe_unused]] const bool kSqliteConfigured = configureSqlite();

// The read this thread is inside, if any: a nested read shares its connection.
thread_local const Store* tReadingStore = nullptr;
thread_local Connection* tReadingConnection = nullptr;

// Starting from 0 makes 1 the lowest version allowed. Duplicates are refused, gaps are not: 22
// then 25 passes.
void validate(std::span<const Migration> steps) {
    int last = 0;
    for (const auto& m : steps) {
        if (m.version <= last) throw StoreError("schema steps out of order");
        last = m.version;
    }
}

// An empty table gives 0, below every valid version, so all steps are pending.
int currentVersion(SQLite::Database& db) {
    SQLite::Statement q(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    q.executeStep();
    return q.getColumn(0).getInt();
}
}  // namespace

bool configureSqlite() {
    // SQLite refuses this setting once it is initialized. The static keeps the first answer, so
    // later calls return it instead of trying again too late.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    return configured;
}

void migrate(SQLite::Database& db, std::span<const Migration> steps) {
    validate(steps);
    db.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version INTEGER PRIMARY KEY, area TEXT NOT NULL, applied_at INTEGER NOT NULL)");
    const int current = currentVersion(db);
    const int known = steps.empty() ? 0 : steps.back().version;
    if (current > known)
        throw StoreError("the database was written by a newer engine (schema " +
                         std::to_string(current) + ", this engine knows " + std::to_string(known) +
                         ")");
    // With the database at 22, steps 25 and 26 run. A failure ends the loop, and the steps
    // committed before it stay.
    for (const auto& m : steps) {
        if (m.version <= current) continue;
        try {
            // The step's SQL and its version row commit together. On an exception, tx is destroyed
            // and rolls back before the handler below runs.
            SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
            db.exec(std::string(m.sql));
            SQLite::Statement ins(db,
                                  "INSERT INTO schema_migrations(version, area, applied_at)"
                                  " VALUES (?, ?, CAST(strftime('%s','now') AS INTEGER) * 1000)");
            ins.bind(1, m.version);
            ins.bind(2, std::string(m.area));
            ins.exec();
            tx.commit();
        } catch (const SQLite::Exception& e) {
            throw StoreError("schema step " + std::to_string(m.version) + " (" +
                             std::string(m.area) + ") failed: " + e.what());
        }
        log::info("store: applied schema step " + std::to_string(m.version) + " (" +
                  std::string(m.area) + ")");
    }
}

std::unique_ptr<SQLite::Database> Store::open(bool writer) const {
    const int flags = writer ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE : SQLite::OPEN_READONLY;
    auto db = std::make_unique<SQLite::Database>(file_.string(), flags, kBusyTimeoutMs);
    if (writer) {
        db->exec("PRAGMA journal_mode=WAL");
        // Every commit reaches the disk before it is acknowledged.
        db->exec("PRAGMA synchronous=FULL");
    }
    // SQLite keeps this setting per connection, so readers and writer each set it.
    db->exec("PRAGMA foreign_keys=ON");
    return db;
}

Store::Store(const std::filesystem::path& file, std::span<const Migration> steps) : file_(file) {
    configureSqlite();
    // Room for every reader is taken now, so giving a connection back in ~Lease never has to
    // allocate inside a destructor.
    idle_.reserve(kReaders);
    // Made private before SQLite creates it; SQLite gives the -wal and -shm files the same mode.
    if (const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    try {
        writer_ = std::make_unique<Connection>(open(true));
        if (writer_->db().execAndGet("PRAGMA journal_mode").getString() != "wal")
            throw StoreError("the database cannot use write-ahead logging");
        migrate(writer_->db(), steps);
    } catch (const SQLite::Exception& e) {
        throw StoreError("cannot open the database " + file.string() + ": " + e.what());
    }
}

Store::~Store() = default;

int Store::schemaVersion() {
    return read([](SQLite::Database& db) { return currentVersion(db); });
}

Store::Lease::Lease(Store& s)
    : store(s), outerStore(tReadingStore), outerConnection(tReadingConnection) {
    // Sharing also prevents a deadlock: if all 16 readers were lent to threads that each waited
    // for a second connection, none would come free.
    if (tReadingStore == &s) {
        connection = tReadingConnection;
        nested = true;
        return;
    }
    std::unique_lock lock(s.poolMutex_);
    s.poolFreed_.wait(lock, [&] { return !s.idle_.empty() || s.opened_ < kReaders; });
    if (!s.idle_.empty()) {
        connection = s.idle_.back().release();
        s.idle_.pop_back();
    } else {
        ++s.opened_;  // counted before opening, so the bound holds while this one opens
        // Opening happens outside the lock so that other threads can take and return connections
        // meanwhile.
        lock.unlock();
        try {
            connection = new Connection(s.open(false));
        } catch (...) {
            // Gives the counted place back and wakes a waiter, which may now open a connection
            // itself.
            lock.lock();
            --s.opened_;
            s.poolFreed_.notify_one();
            throw;
        }
    }
    tReadingStore = &s;
    tReadingConnection = connection;
}

Store::WriteScope::WriteScope() : store(tReadingStore), connection(tReadingConnection) {
    tReadingStore = nullptr;
    tReadingConnection = nullptr;
}

Store::WriteScope::~WriteScope() {
    tReadingStore = store;
    tReadingConnection = connection;
}

// A nested lease owns nothing and changed nothing, so it has nothing to give back. Otherwise
// read() has already ended its transaction, declared after the lease, before the connection
// returns to the pool.
Store::Lease::~Lease() {
    if (nested) return;
    tReadingStore = outerStore;
    tReadingConnection = outerConnection;
    {
        std::lock_guard lock(store.poolMutex_);
        store.idle_.emplace_back(connection);
    }
    store.poolFreed_.notify_one();
}

}  // namespace tavro::store
