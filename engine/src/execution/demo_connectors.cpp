/*
 * Simulates linking a user's demo trading account on an outside platform, without calling that
 * platform. storeKey seals the credentials into demo_keys, and connect opens them, judges them and
 * records either a fingerprint or a reason for refusal in demo_connections. account and history
 * need that fingerprint: they rebuild the same seeded account from it and from the connection time
 * on each call, as no position or order is stored. Replacing a key drops the connection, so
 * connect has to run again before either can answer.
 */
#include "execution/demo_connectors.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cctype>

#include "auth/token_material.h"
#include "decimal/decimal_arithmetic.h"
#include "http/error.h"
#include "market/funding.h"
#include "market/market_directory.h"
#include "market/mid_price.h"

namespace tavro::execution {

using nlohmann::json;

namespace {

// The order of the names matters: the first field is the one searched for a withdrawal right in
// refusalOf and the one hashed into the fingerprint in connect.
const std::vector<std::string> standard = {"apiKey", "secretKey"};
const std::vector<std::string> withPassphrase = {"apiKey", "secretKey", "passphrase"};

// What the two tables say of one user and platform. A key can be saved with no connection, and a
// refused connection has a why but no connectedAtMs or fingerprint.
struct Link {
    std::optional<std::int64_t> keySavedAtMs, connectedAtMs;
    std::optional<std::string> fingerprint, why;
};

// Takes the open database so that connect and disconnect can read back their own writes inside the
// same store write. A missing row leaves its fields empty rather than failing.
Link readLink(SQLite::Database& db, const std::string& userId, const std::string& platform) {
    Link l;
    SQLite::Statement k(db, "SELECT saved_at_ms FROM demo_keys WHERE user_id = ? AND platform = ?");
    k.bind(1, userId);
    k.bind(2, platform);
    if (k.executeStep()) l.keySavedAtMs = k.getColumn(0).getInt64();
    SQLite::Statement c(db,
                        "SELECT connected_at_ms, fingerprint, why FROM demo_connections WHERE user_id = ? AND platform = ?");
    c.bind(1, userId);
    c.bind(2, platform);
    if (c.executeStep()) {
        if (!c.isColumnNull(0)) l.connectedAtMs = c.getColumn(0).getInt64();
        if (!c.isColumnNull(1)) l.fingerprint = c.getColumn(1).getString();
        if (!c.isColumnNull(2)) l.why = c.getColumn(2).getString();
    }
    return l;
}

json stateJson(const Link& l) {
    // The connection time alone decides this: after a refusal the row exists, but its time is
    // null.
    const bool connected = l.connectedAtMs.has_value();
    return {{"connected", connected},
            {"connectedAtMs", connected ? json(*l.connectedAtMs) : json(nullptr)},
            {"check", connected && l.fingerprint ? json{{"ok", true}, {"fingerprint", *l.fingerprint}} : json(nullptr)},
            {"why", l.why ? json(*l.why) : json(nullptr)},
            {"keySavedAtMs", l.keySavedAtMs ? json(*l.keySavedAtMs) : json(nullptr)},
            // The demos are simulated on this computer: the engine calls no platform, so there is
            // no outgoing address to whitelist.
            {"serverIps", json::array()}};
}

// Turns an unknown id into a 404. The reference stays valid because it points into the static list
// of demoPlatforms.
const DemoPlatform& platformOf(const std::string& id) {
    if (const auto* p = findDemoPlatform(id)) return *p;
    throw http::HttpError(404, "Cette plateforme n'a pas de démo connectable.");
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The offline check of a key: what the platform's demo would answer, decided from the key alone.
std::optional<std::string> refusalOf(const DemoPlatform& p, const json& key) {
    // A missing field reads as an empty string and so fails the same 8-byte minimum as a short
    // one.
    for (const auto& f : p.fields)
        if (key.value(f, std::string()).size() < 8)
            return "La démo de " + p.name + " ne reconnaît pas cette clé : vérifie qu'elle vient de sa démo, pas du compte réel.";
    // Only platforms with reportsRights get this test, and case does not matter: a first field
    // containing "WithDraw" is refused there, while elsewhere the same text passes.
    if (p.reportsRights && lower(key.value(p.fields.front(), std::string())).find("withdraw") != std::string::npos)
        return p.name + " annonce le droit de retrait sur cette clé : Tavro la refuse. Crée une clé en lecture et trading, sans retrait.";
    return std::nullopt;
}

std::uint64_t seedOf(const std::string& text) {
    const auto hex = auth::sha256Hex(text);
    // 15 hex digits are 60 bits, so the value fits the unsigned 64-bit seed.
    return std::stoull(hex.substr(0, 15), nullptr, 16);
}

// The account as the simulated demo shows it: a few positions opened before the link, a resting
// order, all from the fingerprint, valued at the simulated market's mid.
SimAccount seededAccount(const std::string& platform, const std::string& fingerprint, std::int64_t connectedAtMs) {
    // Each trait below is cut from this one number, so changing a shift or a modulus changes the
    // accounts of users already connected.
    const auto seed = seedOf(platform + ":" + fingerprint);
    SimAccount a;
    // The remainder adds between 0 and 499,999 steps of 1,000,000 units to the starting cash.
    a.cash = *decimal::add(startingCash(), Decimal(static_cast<std::int64_t>(seed % 500'000) * 1'000'000, kAmountScale));
    const char* markets[] = {"BTC", "ETH", "SOL"};
    const char* sizes[] = {"0.004", "0.08", "2.5"};
    // Gives one to three positions, taken in the order of markets: a remainder of 1 means BTC and
    // ETH.
    const int count = 1 + static_cast<int>((seed >> 20) % 3);
    for (int i = 0; i < count; ++i) {
        const auto* m = market::findMarket(markets[i]);
        // Opens each position 6 to 65 hours before the connection, with a different slice of the
        // seed for each: a remainder of 10 gives 16 hours.
        const auto openedMs = connectedAtMs - 3'600'000LL * (6 + static_cast<std::int64_t>((seed >> (8 * i)) % 60));
        const auto entry = market::midPrice(*m, openedMs);
        // With no mid at that time the position is left out, so the account may hold fewer than
        // count.
        if (!entry) continue;
        const Side side = ((seed >> (30 + i)) & 1) ? Side::short_ : Side::long_;
        applyFill(a, markets[i], side, *Decimal::parse(sizes[i]), *entry, 2 + i, std::nullopt, std::nullopt,
                  "demo-" + std::to_string(i + 1), "order", openedMs);
    }
    const auto* eth = market::findMarket("ETH");
    if (const auto mid = market::midPrice(*eth, connectedAtMs)) {
        // Sets the buy order 10% under the mid at connection time, rounded to the mid's own scale:
        // 2500.5 gives 2250.45, then 2250.5.
        const auto below = *decimal::multiply(*mid, *Decimal::parse("0.9"), mid->scale());
        a.orders.push_back({"demo-limit-1", "ETH", Side::long_, *Decimal::parse("0.05"), below, 2, std::nullopt,
                            std::nullopt, connectedAtMs});
    }
    return a;
}

// Writes two decimals, rounding half away from zero: 5 becomes "5.00" and 1.005 becomes "1.01".
std::string cents(const Decimal& d) { return d.rescaled(2)->text(); }

}  // namespace

// Built on the first call and never changed after, which keeps the pointers from findDemoPlatform
// valid.
const std::vector<DemoPlatform>& demoPlatforms() {
    static const std::vector<DemoPlatform> list = {
        {"okx", "OKX", withPassphrase, true},
        {"binance", "Binance", standard, false},
        {"bybit", "Bybit", standard, true},
        {"gate", "Gate", standard, false},
        {"bitget", "Bitget", withPassphrase, false},
        {"deribit", "Deribit", {"clientId", "clientSecret"}, true},
        {"hashkey-global", "HashKey Global", standard, false},
    };
    return list;
}

const DemoPlatform* findDemoPlatform(const std::string& id) {
    for (const auto& p : demoPlatforms())
        if (p.id == id) return &p;
    return nullptr;
}

// Lists the whole set of platforms, with a null savedAtMs where the user has no key. It reports
// save times only, never the credentials.
json DemoConnectors::keysCapability(const std::string& userId) {
    return store_.read([&](SQLite::Database& db) {
        json platforms = json::array();
        for (const auto& p : demoPlatforms()) {
            const auto l = readLink(db, userId, p.id);
            platforms.push_back({{"id", p.id}, {"savedAtMs", l.keySavedAtMs ? json(*l.keySavedAtMs) : json(nullptr)}});
        }
        return json{{"platforms", platforms}, {"accepts", true}, {"why", nullptr}};
    });
}

// Validates the whole body first and reports its faults together, then replaces any earlier key of
// this user for the platform. The key's content is judged later, by connect.
json DemoConnectors::storeKey(const std::string& userId, const std::string& platform, const json& body) {
    const auto& p = platformOf(platform);
    std::vector<http::Issue> issues;
    json key = json::object();
    for (const auto& [name, value] : body.items())
        if (std::find(p.fields.begin(), p.fields.end(), name) == p.fields.end())
            issues.push_back({name, "Champ inconnu pour " + p.name + "."});
    for (const auto& f : p.fields) {
        const auto v = body.find(f);
        if (v == body.end() || !v->is_string() || v->get<std::string>().empty()) {
            issues.push_back({f, "Ce champ est requis."});
            continue;
        }
        const auto text = v->get<std::string>();
        // The bytes are compared as unsigned so that those of accented letters, 0x80 and above,
        // are not taken for negative values below 0x20.
        if (text.size() > 512 || std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
            issues.push_back({f, "Une clé tient sur une ligne, en 512 caractères au plus."});
            continue;
        }
        key[f] = text;
    }
    if (!issues.empty()) throw http::HttpError(422, "Cette clé n'est pas complète.", issues);
    const auto now = clock_.nowMs();
    auto sealed = vault_.seal(key.dump());
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "INSERT OR REPLACE INTO demo_keys (user_id, platform, nonce, sealed, saved_at_ms)"
                            " VALUES (?,?,?,?,?)");
        q.bind(1, userId);
        q.bind(2, platform);
        q.bind(3, sealed.nonce.data(), static_cast<int>(sealed.nonce.size()));
        q.bind(4, sealed.box.data(), static_cast<int>(sealed.box.size()));
        q.bind(5, now);
        q.exec();
        // The old connection was granted to the previous key, so it goes in the same write as the
        // replacement.
        SQLite::Statement c(db, "DELETE FROM demo_connections WHERE user_id = ? AND platform = ?");
        c.bind(1, userId);
        c.bind(2, platform);
        c.exec();
    });
    return {{"savedAtMs", now}};
}

json DemoConnectors::state(const std::string& userId, const std::string& platform) {
    // Called only for its 404 on an unknown platform; the result is not needed.
    platformOf(platform);
    return store_.read([&](SQLite::Database& db) { return stateJson(readLink(db, userId, platform)); });
}

// Opens the saved key, checks it and stores the outcome. A refusal is not an HTTP error: it comes
// back as a state with connected false and a why. Connecting again moves the connection time, and
// with it the opening times and entry prices that seededAccount derives.
json DemoConnectors::connect(const std::string& userId, const std::string& platform) {
    const auto& p = platformOf(platform);
    const auto now = clock_.nowMs();
    return store_.write([&](SQLite::Database& db) {
        SQLite::Statement k(db, "SELECT nonce, sealed FROM demo_keys WHERE user_id = ? AND platform = ?");
        k.bind(1, userId);
        k.bind(2, platform);
        // Exactly one of these two is set by the time the row is written.
        std::optional<std::string> why;
        std::optional<std::string> fingerprint;
        if (!k.executeStep()) {
            why = "Aucune clé gardée : colle d'abord ta clé de la démo de " + p.name + ".";
        } else {
            const auto* n = static_cast<const unsigned char*>(k.getColumn(0).getBlob());
            const auto* b = static_cast<const unsigned char*>(k.getColumn(1).getBlob());
            // Copies both blobs into vectors, as SQLite's column pointers last only while the
            // statement stays on its row.
            KeyVault::Sealed s{{n, n + k.getColumn(0).getBytes()}, {b, b + k.getColumn(1).getBytes()}};
            const auto plain = vault_.open(s);
            if (!plain) {
                why = "La clé gardée ne s'ouvre plus avec la clé de ce poste : efface-la et colle-la de nouveau.";
            } else {
                const auto key = json::parse(*plain);
                why = refusalOf(p, key);
                // Hashes the platform and the first field only, so a new secret with the same
                // first field keeps the fingerprint. The first 16 hex digits are kept.
                if (!why) fingerprint = auth::sha256Hex("demo:" + platform + ":" + key.value(p.fields.front(), "")).substr(0, 16);
            }
        }
        // The row is replaced on refusal too, so a failed attempt also ends an earlier connection.
        SQLite::Statement c(db,
                            "INSERT OR REPLACE INTO demo_connections (user_id, platform, connected_at_ms, fingerprint, why)"
                            " VALUES (?,?,?,?,?)");
        c.bind(1, userId);
        c.bind(2, platform);
        // A bind without a value stores NULL, which readLink turns back into an empty optional.
        if (fingerprint) c.bind(3, now);
        else c.bind(3);
        if (fingerprint) c.bind(4, *fingerprint);
        else c.bind(4);
        if (why) c.bind(5, *why);
        else c.bind(5);
        c.exec();
        return stateJson(readLink(db, userId, platform));
    });
}

// Removes the key as well as the connection, so linking again starts from storeKey. The state
// returned is read after both deletes.
json DemoConnectors::disconnect(const std::string& userId, const std::string& platform) {
    platformOf(platform);
    return store_.write([&](SQLite::Database& db) {
        // A table name cannot be a bound parameter, so it is joined into the SQL from this fixed
        // pair.
        for (const char* table : {"demo_keys", "demo_connections"}) {
            SQLite::Statement q(db, std::string("DELETE FROM ") + table + " WHERE user_id = ? AND platform = ?");
            q.bind(1, userId);
            q.bind(2, platform);
            q.exec();
        }
        return stateJson(readLink(db, userId, platform));
    });
}

json DemoConnectors::account(const std::string& userId, const std::string& platform) {
    platformOf(platform);
    const auto link = store_.read([&](SQLite::Database& db) { return readLink(db, userId, platform); });
    // An account that is not connected is a 409 here, whereas history answers nullopt for the same
    // case.
    if (!link.connectedAtMs || !link.fingerprint)
        throw http::HttpError(409, "Ce compte démo n'est pas branché.");
    const auto now = clock_.nowMs();
    const auto a = seededAccount(platform, *link.fingerprint, *link.connectedAtMs);
    // Captures a single now, so each position is valued at the same moment, the one reported as
    // readAtMs.
    const PriceOf price = [now](const std::string& m) -> std::optional<Decimal> {
        const auto* listed = market::findMarket(m);
        return listed ? market::midPrice(*listed, now) : std::nullopt;
    };
    const auto f = figuresOf(a, price);
    json positions = json::array();
    // figuresOf is read by index: its positions must come in the same order as those of the
    // account.
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        const auto& p = a.positions[i];
        positions.push_back({{"market", p.market},
                             {"side", sideWord(p.side)},
                             {"quantity", p.quantity.text()},
                             {"entryPrice", p.entryPrice.text()},
                             {"leverage", p.leverage},
                             {"unrealizedPnl", cents(f.positions[i].unrealizedPnl)},
                             {"stopLoss", nullptr},
                             {"takeProfit", nullptr},
                             {"liquidationPrice", f.positions[i].liquidationPrice
                                                      ? json(f.positions[i].liquidationPrice->text())
                                                      : json(nullptr)}});
    }
    json orders = json::array();
    for (const auto& o : a.orders)
        orders.push_back({{"orderId", o.orderId}, {"market", o.market}, {"side", sideWord(o.side)},
                          {"orderType", "limit"}, {"quantity", o.quantity.text()}, {"price", o.price.text()}});
    return {{"currency", "USDT"},          {"equity", cents(f.equity)},   {"available", cents(f.available)},
            {"unrealizedPnl", cents(f.unrealizedPnl)}, {"positions", positions}, {"openOrders", orders},
            {"readAtMs", now}};
}

// Rebuilds the seeded account, takes its fills as the trade history and works out hourly funding
// from each fill up to now. Nothing is saved, so a later call returns more funding entries.
std::optional<DemoHistory> DemoConnectors::history(const std::string& userId, const std::string& platform) {
    platformOf(platform);
    const auto link = store_.read([&](SQLite::Database& db) { return readLink(db, userId, platform); });
    if (!link.connectedAtMs || !link.fingerprint) return std::nullopt;
    const auto a = seededAccount(platform, *link.fingerprint, *link.connectedAtMs);
    DemoHistory h;
    h.fills = a.newFills;
    const auto now = clock_.nowMs();
    for (const auto& fill : a.newFills) {
        const auto* m = market::findMarket(fill.market);
        // Funding is charged on the value at the fill price for the whole period, not on the
        // market's current price.
        const auto notional = *decimal::multiply(fill.quantity, fill.price, kAmountScale);
        // Starts at the first full hour strictly after the fill: 5,400,000 ms (01:30) gives
        // 7,200,000 (02:00), and a fill exactly on the hour waits for the next one. An hour equal
        // to now is included.
        for (auto hour = (fill.atMs / 3'600'000 + 1) * 3'600'000; hour <= now; hour += 3'600'000) {
            const auto rate = market::fundingRate(*m, hour);
            // A long pays a positive rate, a short receives it.
            auto amount = *decimal::multiply(notional, rate, kAmountScale);
            // With a notional of 200 and a rate of 0.0001 the amount is 0.02: -0.02 for a long,
            // +0.02 for a short. A negative rate reverses both.
            if (fill.side == Side::long_) amount = decimal::negate(amount);
            h.funding.push_back({fill.market, hour, rate, amount});
        }
    }
    return h;
}

}  // namespace tavro::execution
