#pragma once
// One SQLite connection of the store with the statements prepared on it, kept by their SQL text:
// a request then steps statements it already has instead of compiling them again.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavro::store {

class Connection;

// A statement lent by its connection for one use: bind, step, read columns through `->`. When the
// lease ends the statement is reset (its read lock released) and its bindings are cleared, so the
// next use starts as a newly prepared one would.
class Prepared {
  public:
    Prepared(Prepared&& other) noexcept;
    Prepared& operator=(Prepared&&) = delete;
    ~Prepared();

    SQLite::Statement& operator*() { return *statement_; }
    SQLite::Statement* operator->() { return statement_; }

  private:
    friend class Connection;
    Prepared(SQLite::Statement* statement, bool* inUse, std::unique_ptr<SQLite::Statement> own);
    SQLite::Statement* statement_;
    bool* inUse_;                             // the cache's flag; null for a statement of its own
    std::unique_ptr<SQLite::Statement> own_;  // when the cached one is already lent
};

class Connection {
  public:
    explicit Connection(std::unique_ptr<SQLite::Database> db);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLite::Database& db() { return *db_; }

    // The statement for `sql`, prepared on first use and kept for the connection's life. Bind
    // every value: the text is the key, so it must not carry them. A text that is still lent
    // (a nested use) gets a statement of its own, as does any text past the cache's bound.
    Prepared prepare(std::string_view sql);

    // Runs a statement without result rows (BEGIN, COMMIT, an UPDATE without bindings).
    void execute(std::string_view sql);

    std::size_t cachedStatements() const { return statements_.size(); }

  private:
    struct Entry {
        std::unique_ptr<SQLite::Statement> statement;
        bool inUse = false;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    // Declared after the database so that they are finalized before it closes.
    std::unique_ptr<SQLite::Database> db_;
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> statements_;
};

// One transaction on a connection through its cached BEGIN/COMMIT/ROLLBACK: committed by
// `commit()`, rolled back when left otherwise (an exception).
class Transaction {
  public:
    enum class Kind { deferred, immediate };
    Transaction(Connection& c, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    Connection& c_;
    bool open_ = true;
};

}  // namespace tavro::store
