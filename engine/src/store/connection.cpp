#include "store/connection.h"

#include "log/log.h"

namespace tavro::store {

namespace {
// Far above the engine's own statements; a bound keeps a text built with values in it (a fault)
// from growing the cache without end.
constexpr std::size_t kMaxCached = 512;
}  // namespace

Prepared::Prepared(SQLite::Statement* statement, bool* inUse,
                   std::unique_ptr<SQLite::Statement> own)
    : statement_(statement), inUse_(inUse), own_(std::move(own)) {}

Prepared::Prepared(Prepared&& other) noexcept
    : statement_(other.statement_), inUse_(other.inUse_), own_(std::move(other.own_)) {
    other.statement_ = nullptr;
    other.inUse_ = nullptr;
}

Prepared::~Prepared() {
    if (!inUse_) return;  // moved from, or a statement of its own (finalized with own_)
    statement_->tryReset();
    try {
        statement_->clearBindings();  // never fails in SQLite; the wrapper's signature may throw
    } catch (const std::exception&) {
    }
    *inUse_ = false;
}

Connection::Connection(std::unique_ptr<SQLite::Database> db) : db_(std::move(db)) {}

Connection::~Connection() { statements_.clear(); }

Prepared Connection::prepare(std::string_view sql) {
    auto own = [&] {
        auto statement = std::make_unique<SQLite::Statement>(*db_, std::string(sql));
        auto* raw = statement.get();
        return Prepared(raw, nullptr, std::move(statement));
    };
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        if (statements_.size() >= kMaxCached) return own();
        Entry e{std::make_unique<SQLite::Statement>(*db_, std::string(sql)), false};
        found = statements_.emplace(std::string(sql), std::move(e)).first;
    }
    auto& entry = found->second;
    if (entry.inUse) return own();
    entry.inUse = true;
    return Prepared(entry.statement.get(), &entry.inUse, nullptr);
}

void Connection::execute(std::string_view sql) { prepare(sql)->exec(); }

Transaction::Transaction(Connection& c, Kind kind) : c_(c) {
    c_.execute(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void Transaction::commit() {
    c_.execute("COMMIT");
    open_ = false;
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        c_.execute("ROLLBACK");
    } catch (const std::exception& e) {
        // A failed statement may already have ended the transaction; nothing is left to undo.
        log::debug(std::string("store: rollback: ") + e.what());
    }
}

}  // namespace tavro::store
