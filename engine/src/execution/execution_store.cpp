/*
 * Moves one user's execution state between plain structs and SQLite. Settings live in one row, an
 * account is a head row plus its positions and open orders, and fills and journal events are added
 * row by row. Amounts travel as decimal text, written with Decimal::text and read back through
 * decimalOf. No function opens a transaction, so a caller that needs a load, a change and a save
 * to hold together must wrap them itself. Column and bind numbers follow the order of each SQL
 * text, so the two must be changed together.
 */
#include "execution/execution_store.h"

#include <SQLiteCpp/Statement.h>

#include "execution/limits.h"

namespace tavro::execution {

using nlohmann::json;

namespace {

// Tests for NULL first because SQLiteCpp reads a NULL column as an empty string, which would blur
// "no value" into "empty value".
std::optional<std::string> optionalText(SQLite::Statement& q, int col) {
    if (q.isColumnNull(col)) return std::nullopt;
    return q.getColumn(col).getString();
}

// Throws on text that does not parse, so a damaged amount stops the whole load instead of turning
// into a plausible balance or price.
Decimal decimalOf(const std::string& t) {
    if (auto d = Decimal::parse(t)) return *d;
    throw std::runtime_error("execution store: not a decimal");
}

std::optional<Decimal> optionalDecimal(SQLite::Statement& q, int col) {
    if (q.isColumnNull(col)) return std::nullopt;
    return decimalOf(q.getColumn(col).getString());
}

// Binds NULL explicitly when there is no value. Statements are reused row after row and SQLite
// keeps bindings across a reset, so skipping the bind would give a position the stop loss of the
// one before it.
void bindOptional(SQLite::Statement& q, int index, const std::optional<Decimal>& d) {
    if (d) q.bind(index, d->text());
    else q.bind(index);
}

}  // namespace

// A user without a row gets the defaults of Settings; nothing is written until saveSettings is
// called.
Settings loadSettings(SQLite::Database& db, const std::string& userId) {
    SQLite::Statement q(db,
                        "SELECT limits, kill_active, kill_since_ms, kill_reason, sim_connected, lose_next,"
                        " refuse_next, change_tools, pending, reserved_label, order_seq"
                        " FROM execution_settings WHERE user_id = ?");
    q.bind(1, userId);
    Settings s;
    if (!q.executeStep()) return s;
    // A NULL column leaves limits empty, which keeps "never set" apart from limits that happen to
    // equal the defaults.
    if (!q.isColumnNull(0)) s.limits = limitsFromJson(json::parse(q.getColumn(0).getString()));
    s.killActive = q.getColumn(1).getInt() != 0;
    if (!q.isColumnNull(2)) s.killSinceMs = q.getColumn(2).getInt64();
    s.killReason = optionalText(q, 3);
    s.simulatorConnected = q.getColumn(4).getInt() != 0;
    s.loseNextResponse = q.getColumn(5).getInt() != 0;
    s.refuseNext = q.getColumn(6).getInt() != 0;
    s.changeTools = q.getColumn(7).getInt() != 0;
    // Stored as a JSON array of strings; text of another shape throws here rather than loading as
    // an empty list.
    s.pending = json::parse(q.getColumn(8).getString()).get<std::vector<std::string>>();
    s.reservedLabel = optionalText(q, 9);
    s.orderSeq = q.getColumn(10).getInt64();
    return s;
}

// Writes every column, so changing one flag means loading the settings, editing them and saving
// them back. A Settings built from scratch would also put orderSeq back to 0 and drop the stop and
// the reservation.
void saveSettings(SQLite::Database& db, const std::string& userId, const Settings& s) {
    SQLite::Statement q(db,
                        "INSERT OR REPLACE INTO execution_settings (user_id, limits, kill_active, kill_since_ms,"
                        " kill_reason, sim_connected, lose_next, refuse_next, change_tools, pending,"
                        " reserved_label, order_seq) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    q.bind(1, userId);
    if (s.limits) q.bind(2, limitsJson(*s.limits).dump());
    else q.bind(2);
    q.bind(3, s.killActive ? 1 : 0);
    if (s.killSinceMs) q.bind(4, *s.killSinceMs);
    else q.bind(4);
    if (s.killReason) q.bind(5, *s.killReason);
    else q.bind(5);
    q.bind(6, s.simulatorConnected ? 1 : 0);
    q.bind(7, s.loseNextResponse ? 1 : 0);
    q.bind(8, s.refuseNext ? 1 : 0);
    q.bind(9, s.changeTools ? 1 : 0);
    q.bind(10, json(s.pending).dump());
    if (s.reservedLabel) q.bind(11, *s.reservedLabel);
    else q.bind(11);
    q.bind(12, s.orderSeq);
    q.exec();
}

SimAccount loadAccount(SQLite::Database& db, const std::string& userId, const std::string& key) {
    SimAccount a;
    a.key = key;
    a.cash = startingCash();
    SQLite::Statement head(db,
                           "SELECT cash, day_start_equity, day_start_day FROM execution_accounts"
                           " WHERE user_id = ? AND account_key = ?");
    head.bind(1, userId);
    head.bind(2, key);
    // Without a head row the account comes back with the starting cash and no positions or orders.
    // It is not inserted here, so it exists in the database only after saveAccount.
    if (!head.executeStep()) return a;
    a.cash = decimalOf(head.getColumn(0).getString());
    a.dayStartEquity = optionalDecimal(head, 1);
    a.dayStartDay = head.getColumn(2).getInt64();

    SQLite::Statement p(db,
                        "SELECT market, side, quantity, entry_price, leverage, stop_loss, take_profit"
                        " FROM execution_positions WHERE user_id = ? AND account_key = ? ORDER BY market");
    p.bind(1, userId);
    p.bind(2, key);
    while (p.executeStep())
        a.positions.push_back({p.getColumn(0).getString(), *readSide(p.getColumn(1).getString()),
                               decimalOf(p.getColumn(2).getString()), decimalOf(p.getColumn(3).getString()),
                               p.getColumn(4).getInt(), optionalDecimal(p, 5), optionalDecimal(p, 6)});
    // Oldest first, with order_id settling ties within one millisecond, so that repeated loads
    // give the same order.
    SQLite::Statement o(db,
                        "SELECT order_id, market, side, quantity, price, leverage, stop_loss, take_profit, placed_ms"
                        " FROM execution_orders WHERE user_id = ? AND account_key = ? ORDER BY placed_ms, order_id");
    o.bind(1, userId);
    o.bind(2, key);
    while (o.executeStep())
        a.orders.push_back({o.getColumn(0).getString(), o.getColumn(1).getString(),
                            *readSide(o.getColumn(2).getString()), decimalOf(o.getColumn(3).getString()),
                            decimalOf(o.getColumn(4).getString()), o.getColumn(5).getInt(), optionalDecimal(o, 6),
                            optionalDecimal(o, 7), o.getColumn(8).getInt64()});
    return a;
}

// Replaces the stored positions and orders with those in memory, and takes the account by
// non-const reference because it empties newFills at the end.
void saveAccount(SQLite::Database& db, const std::string& userId, SimAccount& a) {
    SQLite::Statement head(db,
                           "INSERT OR REPLACE INTO execution_accounts (user_id, account_key, cash,"
                           " day_start_equity, day_start_day) VALUES (?,?,?,?,?)");
    head.bind(1, userId);
    head.bind(2, a.key);
    head.bind(3, a.cash.text());
    bindOptional(head, 4, a.dayStartEquity);
    head.bind(5, a.dayStartDay);
    head.exec();
    // Deleting first is what removes closed positions and finished orders, as they are merely
    // absent from the vectors. With BTC and ETH stored and only ETH in memory, both rows go and
    // ETH is inserted again. The table names are literals, since SQL cannot bind a name as a
    // parameter.
    for (const char* table : {"execution_positions", "execution_orders"}) {
        SQLite::Statement del(db, std::string("DELETE FROM ") + table + " WHERE user_id = ? AND account_key = ?");
        del.bind(1, userId);
        del.bind(2, a.key);
        del.exec();
    }
    SQLite::Statement p(db,
                        "INSERT INTO execution_positions (user_id, account_key, market, side, quantity,"
                        " entry_price, leverage, stop_loss, take_profit) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const auto& x : a.positions) {
        p.bind(1, userId);
        p.bind(2, a.key);
        p.bind(3, x.market);
        p.bind(4, sideWord(x.side));
        p.bind(5, x.quantity.text());
        p.bind(6, x.entryPrice.text());
        p.bind(7, x.leverage);
        bindOptional(p, 8, x.stopLoss);
        bindOptional(p, 9, x.takeProfit);
        p.exec();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // the next turn of the loop depends on this.
        p.reset();
    }
    SQLite::Statement o(db,
                        "INSERT INTO execution_orders (user_id, account_key, order_id, market, side, quantity,"
                        " price, leverage, stop_loss, take_profit, placed_ms) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    for (const auto& x : a.orders) {
        o.bind(1, userId);
        o.bind(2, a.key);
        o.bind(3, x.orderId);
        o.bind(4, x.market);
        o.bind(5, sideWord(x.side));
        o.bind(6, x.quantity.text());
        o.bind(7, x.price.text());
        o.bind(8, x.leverage);
        bindOptional(o, 9, x.stopLoss);
        bindOptional(o, 10, x.takeProfit);
        o.bind(11, x.placedMs);
        o.exec();
        o.reset();
    }
    // Fills are a history, so there is no delete before these inserts and earlier rows stay.
    SQLite::Statement f(db,
                        "INSERT INTO execution_fills (user_id, account_key, order_id, market, side, quantity,"
                        " price, realized_pnl, kind, at_ms) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const auto& x : a.newFills) {
        f.bind(1, userId);
        f.bind(2, a.key);
        f.bind(3, x.orderId);
        f.bind(4, x.market);
        f.bind(5, sideWord(x.side));
        f.bind(6, x.quantity.text());
        f.bind(7, x.price.text());
        f.bind(8, x.realizedPnl.text());
        f.bind(9, x.kind);
        f.bind(10, x.atMs);
        f.exec();
        f.reset();
    }
    // Emptied so that saving the same object again does not insert its fills twice. If an insert
    // throws, this line is not reached and the list stays as it was.
    a.newFills.clear();
}

// Lists only accounts that have been saved; one that loadAccount merely returned with its starting
// cash does not appear.
std::vector<std::string> accountKeys(SQLite::Database& db, const std::string& userId) {
    SQLite::Statement q(db, "SELECT account_key FROM execution_accounts WHERE user_id = ? ORDER BY account_key");
    q.bind(1, userId);
    std::vector<std::string> keys;
    while (q.executeStep()) keys.push_back(q.getColumn(0).getString());
    return keys;
}

// The row id is left to the database, and a missing connector is stored as NULL so that
// readJournal gives back nullopt.
void appendEvent(SQLite::Database& db, const std::string& userId, std::int64_t atMs, const std::string& event,
                 const std::optional<std::string>& connector, const std::string& message, const json& details) {
    SQLite::Statement q(db,
                        "INSERT INTO execution_journal (user_id, at_ms, event, connector, message, details)"
                        " VALUES (?,?,?,?,?,?)");
    q.bind(1, userId);
    q.bind(2, atMs);
    q.bind(3, event);
    if (connector) q.bind(4, *connector);
    else q.bind(4);
    q.bind(5, message);
    q.bind(6, details.dump());
    q.exec();
}

// The bound is exclusive: with sinceMs 60000, events at 60000, 60001 and 75000 count as 2. Events
// are counted for the user as a whole, whatever their connector.
int countEventsSince(SQLite::Database& db, const std::string& userId, const std::string& event, std::int64_t sinceMs) {
    SQLite::Statement q(db,
                        "SELECT COUNT(*) FROM execution_journal WHERE user_id = ? AND event = ? AND at_ms > ?");
    q.bind(1, userId);
    q.bind(2, event);
    q.bind(3, sinceMs);
    // COUNT(*) yields one row even when nothing matches, so the result of the step needs no test.
    q.executeStep();
    return q.getColumn(0).getInt();
}

// Newest first by id rather than by time, so events of the same millisecond, or written after the
// clock moved back, keep a definite order. SQLite takes a negative LIMIT as no limit, so the
// caller must bound it.
std::vector<AuditEvent> readJournal(SQLite::Database& db, const std::string& userId, int limit) {
    SQLite::Statement q(db,
                        "SELECT id, at_ms, event, connector, message, details FROM execution_journal"
                        " WHERE user_id = ? ORDER BY id DESC LIMIT ?");
    q.bind(1, userId);
    q.bind(2, limit);
    std::vector<AuditEvent> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getString(),
                       optionalText(q, 3), q.getColumn(4).getString(), json::parse(q.getColumn(5).getString())});
    return out;
}

// Goes table by table, so a new table holding rows per user has to be added to this list or its
// rows outlive the user. A failure midway leaves the remaining tables untouched unless the
// caller's transaction rolls back.
void eraseUser(SQLite::Database& db, const std::string& userId) {
    for (const char* table : {"execution_settings", "execution_accounts", "execution_positions", "execution_orders",
                              "execution_fills", "execution_journal", "demo_keys", "demo_connections"}) {
        SQLite::Statement q(db, std::string("DELETE FROM ") + table + " WHERE user_id = ?");
        q.bind(1, userId);
        q.exec();
    }
}

}  // namespace tavro::execution
