/*
 * Reads traders' long-run measures in the background for the sources in kSources and answers
 * requests about them as JSON. The constructor loads stored reads, screens, owed asks and list
 * days into states_. startScreen(), startListing() and queueReads() only mark work there; run()
 * carries it out through step(), one piece at a time with a pause between. step() picks work under
 * mutex_, releases it while readTrader() computes, stores the result through keep(), then locks
 * again to put it in states_. Methods whose names end in Locked expect the caller to hold mutex_.
 */
#include "traders/longrun/longrun_service.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "http/error.h"
#include "log/log.h"
#include "traders/longrun/list_order.h"
#include "traders/longrun/platform_traders.h"
#include "traders/trader_store.h"

namespace tavro::traders::longrun {
namespace {

using nlohmann::json;

constexpr const char* kDisclaimer =
    "Performances passées : aucune garantie de résultats futurs. Ni conseil en investissement, ni "
    "recommandation de copier un trader. Traders simulés par le moteur local.";
// Must stay in the order in which membersLocked() fills figures for a wallet, because everyone()
// sends names and values as separate arrays matched by position.
constexpr const char* kHyperliquidColumns[] = {"pnlWeek",   "pnlMonth",   "roiMonth",
                                               "volumeMonth", "pnlAllTime", "roiAllTime"};
constexpr int kWeeklyAfterDays = 120;

// Any source that is not one of the three tested falls through to the Hyperliquid label.
const char* labelOf(const std::string& source) {
    if (source == "okx") return "OKX";
    if (source == "binance") return "Binance";
    if (source == "bitget") return "Bitget";
    return "Hyperliquid";
}

// An empty optional becomes JSON null, so the key or array position it fills is still present in
// the answer.
template <class T>
json maybe(const std::optional<T>& v) {
    return v ? json(*v) : json();
}

// A missing key and a stored null both come out as null, so callers need not tell them apart.
json numberOrNull(const json& j, const char* key) {
    const auto f = j.find(key);
    return f == j.end() ? json() : *f;
}

}  // namespace

LongRunService::LongRunService(store::Store& store, const clock::Clock& clock, TraderService& traders,
                               int paceMs)
    : store_(store), clock_(clock), traders_(traders), paceMs_(paceMs) {
    // Creates the state of each known source first, since the loops below skip stored rows whose
    // source has no entry here.
    for (const auto* s : kSources) states_[s];
    store_.read([this](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "SELECT source, id, read_at, status, error, measures, display_name,"
                            " account_value FROM trader_longrun_reads");
        while (q.executeStep()) {
            auto f = states_.find(q.getColumn(0).getString());
            if (f == states_.end()) continue;
            Read r;
            r.readAt = q.getColumn(2).getInt64();
            r.ok = q.getColumn(3).getString() == "ok";
            if (!q.getColumn(4).isNull()) r.error = q.getColumn(4).getString();
            // A failed read is stored without measures and comes back as JSON null, which the list
            // methods test for.
            r.measures = q.getColumn(5).isNull() ? json() : json::parse(q.getColumn(5).getString());
            if (!q.getColumn(6).isNull()) r.name = q.getColumn(6).getString();
            r.value = q.getColumn(7).getDouble();
            f->second.reads[q.getColumn(1).getString()] = std::move(r);
        }
        SQLite::Statement s(db,
                            "SELECT source, started_at, capture_day, total, completed_at, error"
                            " FROM trader_longrun_screens");
        while (s.executeStep()) {
            auto f = states_.find(s.getColumn(0).getString());
            if (f == states_.end()) continue;
            Screen sc;
            sc.startedAt = s.getColumn(1).getInt64();
            if (!s.getColumn(2).isNull()) sc.captureDay = s.getColumn(2).getString();
            sc.total = s.getColumn(3).getInt();
            if (!s.getColumn(4).isNull()) sc.completedAt = s.getColumn(4).getInt64();
            if (!s.getColumn(5).isNull()) sc.error = s.getColumn(5).getString();
            f->second.screen = sc;
        }
        // Reads asked for before a restart are still owed, in the order they were asked.
        SQLite::Statement k(db, "SELECT source, id, asked_at FROM trader_longrun_asks ORDER BY asked_at, rowid");
        while (k.executeStep()) {
            auto f = states_.find(k.getColumn(0).getString());
            if (f == states_.end()) continue;
            const auto id = k.getColumn(1).getString();
            // The set guards the deque against duplicates: an id joins the queue only when its
            // insertion into queued succeeds. The two must always change together.
            if (f->second.queued.insert(id).second) f->second.queue.push_back(id);
            // Ends up as the latest ask time among the rows still owed.
            f->second.askedAt = std::max(f->second.askedAt.value_or(0), k.getColumn(2).getInt64());
        }
        SQLite::Statement l(db, "SELECT source, day, listed_at FROM trader_longrun_lists");
        while (l.executeStep()) {
            auto f = states_.find(l.getColumn(0).getString());
            if (f == states_.end()) continue;
            f->second.listed = Listed{l.getColumn(1).getString(), l.getColumn(2).getInt64()};
        }
    });
}

// The full list: every wallet of the latest capture for Hyperliquid, the last list read for a platform.
const std::vector<LongRunService::Member>& LongRunService::membersLocked(const std::string& source) {
    // Returns the cached list, rebuilding it only when its key, the day of the capture or list,
    // changes. The reference and any pointer into it hold only until the next rebuild, so use them
    // under the same lock.
    auto& st = states_[source];
    std::string key;
    if (source == "hyperliquid") {
        // The capture changes once a day: a screen's many steps look it up once a second at most.
        const auto now = std::chrono::steady_clock::now();
        // The shortcut needs a non-empty key: while no capture has been seen, each call looks
        // again, so the first one is picked up at once.
        if (!st.membersKey.empty() && now - st.keyCheckedAt < std::chrono::seconds(1)) return st.members;
        st.keyCheckedAt = now;
        const auto c = traders_.latestCapture();
        key = c.is_null() ? "" : c["day"].get<std::string>();
    } else {
        key = st.listed ? st.listed->day : "";
    }
    // With an empty key, the cached list is good only if it is empty too; otherwise it is cleared
    // below.
    if (key == st.membersKey && (!key.empty() || st.members.empty())) return st.members;
    st.membersKey = key;
    st.members.clear();
    if (key.empty()) return st.members;
    if (source == "hyperliquid") {
        const auto& u = traders_.universe();
        for (int i = 0; i < u.size(); ++i) {
            const auto& w = u.style(i);
            const auto s = traders_.dailySeries(i);
            // Leaves out wallets with no series and those whose first activity falls at or after
            // its end. With 100 daily entries the end is firstDayMs plus 100 days, so a wallet
            // first active on that instant is skipped.
            if (s.pnl.empty() || w.firstActivityMs >= s.firstDayMs + static_cast<std::int64_t>(s.pnl.size()) * kDayMs)
                continue;
            const auto n = s.pnl.size();
            // Adds up the last days entries, or all of them when the series is shorter: with n =
            // 100 and days = 30 it covers indexes 70 to 99, with n = 12 it starts at 0. The start
            // comes from the pnl length, so volume must hold as many days as pnl.
            auto sum = [&](const std::vector<float>& v, std::size_t days) {
                double t = 0;
                for (std::size_t k = n - std::min(n, days); k < n; ++k) t += v[k];
                return t;
            };
            const double all = sum(s.pnl, n), month = sum(s.pnl, 30), week = sum(s.pnl, 7);
            const double volume = sum(s.volume, 30);
            // Current value is the opening base plus all gains. A base of 10,000 with 2,000 gained
            // overall and 500 this month gives 12,000 now and 11,500 before the month, hence a
            // monthly return of 500 / 11,500, about 0.043, and an all-time one of 0.2.
            const double value = w.baseAccountUsd + all;
            const double beforeMonth = value - month;
            Member m;
            m.id = w.address;
            m.name = w.displayName;
            m.value = value;
            // Both conditions count: a wallet in profit but without volume over the last 30 days
            // is not part of the screen.
            m.gained = volume > 0 && all > 0;
            // Returns have no meaning on a base of zero or less, so they stay empty and reach the
            // client as null.
            m.figures = {week,
                         month,
                         beforeMonth > 0 ? std::optional<double>(month / beforeMonth) : std::nullopt,
                         volume,
                         all,
                         w.baseAccountUsd > 0 ? std::optional<double>(all / w.baseAccountUsd) : std::nullopt};
            st.members.push_back(std::move(m));
        }
    } else if (const auto* platform = platformSpec(source)) {
        for (auto& t : platformList(*platform, st.listed->listedAt)) {
            Member m;
            m.id = std::move(t.id);
            m.name = std::move(t.name);
            // For a platform, value holds the number of copiers rather than an account value, so
            // the sort below ranks by copiers.
            m.value = t.copiedBy;
            m.gained = t.gained;
            m.figures = std::move(t.figures);
            st.members.push_back(std::move(m));
        }
    }
    // Biggest first; the stable sort keeps equal values in the order they were built, so a
    // screen's reading order does not shuffle between rebuilds of the same data.
    std::stable_sort(st.members.begin(), st.members.end(),
                     [](const Member& a, const Member& b) { return a.value > b.value; });
    return st.members;
}

// What a screen reads, biggest first: Hyperliquid's wallets active on 30 days and gaining since
// they opened; OKX's leaders; the Binance and Bitget traders gaining over the list's period.
std::vector<const LongRunService::Member*> LongRunService::universeLocked(const std::string& source) {
    // The pointers aim into the cached list of membersLocked() and keep its order. Copy a member
    // before releasing the lock, as step() does.
    std::vector<const Member*> out;
    for (const auto& m : membersLocked(source))
        if (source == "okx" || m.gained) out.push_back(&m);
    return out;
}

// Computes one trader's measures without touching states_ or taking mutex_, so callers run it
// unlocked. An expected failure comes back with ok false and a message; exceptions pass to the
// caller. member may be null for an id outside the list, and curve, if given, is filled only on
// success.
LongRunService::Read LongRunService::readTrader(const std::string& source, const std::string& id,
                                                const Member* member, LongRunMeasures* curve) {
    Read r;
    // Screens compare this stamp with their startedAt to decide whether the trader still has to be
    // read.
    r.readAt = clock_.nowMs();
    if (member) {
        r.name = member->name;
        r.value = member->value;
    }
    DailyHistory h;
    std::optional<std::string> base;
    if (source == "hyperliquid") {
        const auto* w = traders_.universe().find(id);
        if (!w || w->unreadable) {
            r.error = w ? "Historique public illisible : la plateforme n'a pas répondu pour ce compte."
                        : "Aucune activité publique connue pour ce wallet.";
            return r;
        }
        if (!member) r.name = w->displayName;
        // The wallet's position in the universe is recovered by pointer distance, which relies on
        // find() returning an element of the same contiguous array that style() indexes.
        const auto index = static_cast<int>(w - &traders_.universe().style(0));
        const auto s = traders_.dailySeries(index);
        h.firstDayMs = s.firstDayMs;
        double equity = w->baseAccountUsd;
        // Capital is recorded before the day's gain is added, so each day's PnL sits beside the
        // equity it started from. A base of 1,000 with days of +50 and -20 gives capitals 1,000
        // and 1,050 and leaves equity at 1,030.
        for (const float p : s.pnl) {
            h.capital.push_back(equity);
            h.pnl.push_back(p);
            equity += p;
        }
        // Without a member, the equity after the last day stands in for the value the list would
        // have given.
        if (!member) r.value = equity;
        base = "perp";
    } else {
        const auto* platform = platformSpec(source);
        h = platformHistory(*platform, id, r.readAt);
        if (h.pnl.empty()) {
            r.error = std::string(labelOf(source)) + " n'a pas publié le PnL de ce trader.";
            return r;
        }
        base = source == "okx" ? "perp" : "whole";
    }
    auto m = measureLongRun(h, r.readAt, base, source == "hyperliquid" ? kWeeklyAfterDays : 400);
    r.ok = true;
    // The JSON is made before the move below, which empties m into the caller's curve.
    r.measures = measuresJson(m);
    if (curve) *curve = std::move(m);
    return r;
}

// Stores a read and drops the ask it may answer in the same write, so an ask row stays owed until
// its read, good or failed, is recorded.
void LongRunService::keep(const std::string& source, const std::string& id, const Read& r) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement done(db, "DELETE FROM trader_longrun_asks WHERE source = ? AND id = ?");
        done.bind(1, source);
        done.bind(2, id);
        done.exec();
        SQLite::Statement q(db,
                            "INSERT OR REPLACE INTO trader_longrun_reads(source, id, read_at, status, error,"
                            " measures, display_name, account_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        q.bind(1, source);
        q.bind(2, id);
        q.bind(3, static_cast<std::int64_t>(r.readAt));
        q.bind(4, r.ok ? "ok" : "failed");
        // Parameters left unbound are NULL in SQLite, which is how absent error, measures and name
        // are stored.
        if (r.error) q.bind(5, *r.error);
        if (!r.measures.is_null()) q.bind(6, r.measures.dump());
        if (r.name) q.bind(7, *r.name);
        q.bind(8, r.value);
        q.exec();
    });
}

// The source is the table's primary key, so a new screen replaces the previous one. Dates and
// errors left unbound are stored as NULL.
void LongRunService::saveScreen(const std::string& source, const Screen& s) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "INSERT OR REPLACE INTO trader_longrun_screens(source, started_at, capture_day,"
                            " total, completed_at, error) VALUES (?, ?, ?, ?, ?, ?)");
        q.bind(1, source);
        q.bind(2, static_cast<std::int64_t>(s.startedAt));
        if (s.captureDay) q.bind(3, *s.captureDay);
        q.bind(4, s.total);
        if (s.completedAt) q.bind(5, static_cast<std::int64_t>(*s.completedAt));
        if (s.error) q.bind(6, *s.error);
        q.exec();
    });
}

// Gives platforms the same day and capturedAt keys that everyone() reads from a Hyperliquid
// capture, and null when nothing has been captured or listed.
json LongRunService::captureJsonLocked(const std::string& source) {
    if (source == "hyperliquid") return traders_.latestCapture();
    const auto& st = states_[source];
    if (!st.listed) return nullptr;
    return {{"day", st.listed->day},
            {"capturedAt", st.listed->listedAt},
            {"rows", static_cast<int>(membersLocked(source).size())}};
}

json LongRunService::screenJsonLocked(const std::string& source) {
    auto& st = states_[source];
    if (!st.screen) return nullptr;
    const auto& s = *st.screen;
    // Progress is not stored but recounted from the reads: any read made since the screen started
    // counts, including one a user asked for. Failed reads count as read too.
    int read = 0, failed = 0;
    if (s.total > 0)
        for (const auto* m : universeLocked(source))
            if (const auto f = st.reads.find(m->id); f != st.reads.end() && f->second.readAt >= s.startedAt) {
                ++read;
                if (!f->second.ok) ++failed;
            }
    // total is fixed when the screen starts or its list is read, while the list can be rebuilt
    // later, so the count is capped to keep progress within total and the remaining time from
    // going negative.
    read = std::min(read, s.total);
    const bool running = !s.completedAt;
    // A total of 0 on a running platform screen means its list is still being read, so no time can
    // be estimated.
    const bool listingFirst = running && source != "hyperliquid" && s.total == 0;
    json eta = nullptr;
    // One pace per remaining trader: with 120 in total, 20 read and a pace of 500 ms, this gives
    // 50,000 ms. A pace of zero is counted as 1 ms.
    if (running && !listingFirst) eta = static_cast<std::int64_t>(s.total - read) * std::max(paceMs_, 1);
    return {{"state", running ? "running" : "done"},
            {"startedAt", s.startedAt},
            {"captureDay", maybe(s.captureDay)},
            {"total", s.total},
            {"read", read},
            {"failed", failed},
            {"current", running ? maybe(st.current) : json()},
            {"etaMs", eta},
            {"completedAt", maybe(s.completedAt)},
            {"error", maybe(s.error)}};
}

json LongRunService::askedJsonLocked(const std::string& source) {
    const auto& st = states_[source];
    // The read under way has already left the queue, so it is added back: three waiting and one
    // being read make four pending.
    return {{"pending", static_cast<int>(st.queue.size()) + (st.asking ? 1 : 0)},
            {"current", maybe(st.asking)},
            {"listing", st.listing},
            {"askedAt", maybe(st.askedAt)}};
}

// Sends compact arrays matched by position: read time, success as 1 or 0, then the measures in the
// order below. Failed reads keep the same eight positions, so any change must be made to both
// branches and to the client.
json LongRunService::readsJsonLocked(const std::string& source) {
    json out = json::object();
    for (const auto& [id, r] : states_[source].reads) {
        const auto& m = r.measures;
        if (m.is_null()) {
            out[id] = {r.readAt, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
            continue;
        }
        out[id] = {r.readAt,
                   1,
                   numberOrNull(m, "monthsPositive"),
                   m.value("monthsCounted", 0),
                   numberOrNull(m, "maxDrawdownPct"),
                   numberOrNull(m, "pnlUsd"),
                   numberOrNull(m, "historyDays"),
                   numberOrNull(m, "linearity")};
    }
    return out;
}

json LongRunService::longRunList(const std::string& source) {
    std::lock_guard lock(mutex_);
    auto& st = states_[source];
    const auto universe = universeLocked(source);
    json description;
    if (source == "hyperliquid")
        description = "Les comptes actifs sur 30 jours et gagnants depuis leur ouverture, du dernier "
                      "classement capturé, du plus gros au plus petit.";
    else if (source == "okx")
        description = "Tous les traders leaders de la liste publique d'OKX, du plus copié au moins copié.";
    else
        description = std::string("Les traders de la liste publique de ") + labelOf(source) +
                      " au PnL positif sur sa période, du plus copié au moins copié.";
    json rows = json::array();
    std::vector<RegularityKey> keys;
    const bool running = st.screen && !st.screen->completedAt;
    for (const auto* m : universe) {
        const auto f = st.reads.find(m->id);
        // Traders not yet read are left out of the rows but still count in the universe size.
        if (f == st.reads.end()) continue;
        const auto& r = f->second;
        // While a screen runs, rows read before its start are marked previous: with a start at
        // 1,000, a read at 900 is marked and one at 1,200 is not.
        rows.push_back({{"address", m->id},
                        {"displayName", maybe(m->name)},
                        {"accountValue", m->value},
                        {"readAt", r.readAt},
                        {"previous", running && r.readAt < st.screen->startedAt},
                        {"status", r.ok ? "ok" : "failed"},
                        {"error", maybe(r.error)},
                        {"longRun", r.measures}});
        const auto& j = r.measures;
        // keys and rows grow together, one entry each per trader, because regularityOrder()
        // answers with indexes into keys that are used on rows below. A failed read gets a default
        // key.
        keys.push_back(j.is_null() ? RegularityKey{}
                                   : RegularityKey{regularity(j["monthsPositive"].is_null()
                                                                  ? std::optional<int>()
                                                                  : std::optional<int>(j["monthsPositive"].get<int>()),
                                                              j.value("monthsCounted", 0)),
                                                   j.value("monthsCounted", 0)});
    }
    json ordered = json::array();
    // Rows are moved out, so each index may appear only once in the order.
    for (const auto k : regularityOrder(keys, true)) ordered.push_back(std::move(rows[k]));
    return {{"source", source},
            {"sourceLabel", labelOf(source)},
            {"capture", captureJsonLocked(source)},
            {"universe", {{"size", static_cast<int>(universe.size())}, {"description", description}}},
            {"screen", screenJsonLocked(source)},
            {"rows", std::move(ordered)},
            {"disclaimer", kDisclaimer}};
}

// Reads one trader on demand and answers with the full curve. The result goes neither into states_
// nor into the store, so lists and screens do not see it.
json LongRunService::trader(const std::string& source, const std::string& id) {
    const Member* member = nullptr;
    Member copy;
    {
        std::lock_guard lock(mutex_);
        for (const auto& m : membersLocked(source))
            if (m.id == id) {
                // Copied because the read runs after the lock is released, when the cached list
                // may be rebuilt.
                copy = m;
                member = &copy;
            }
    }
    // An id missing from the list is still tried on a known source; only an unknown source is
    // refused here.
    if (!member && source != "hyperliquid" && !platformSpec(source)) throw http::HttpError(404, "Trader inconnu.");
    LongRunMeasures m;
    auto r = readTrader(source, id, member, &m);
    if (!r.ok) throw http::HttpError(404, r.error.value_or("Trader illisible."));
    std::vector<std::string> notes{"Chiffres calculés par le code sur des données simulées par le moteur local."};
    if (m.monthsCounted < 2) notes.push_back("Moins de deux mois entiers d'activité : la régularité se lit mal.");
    return {{"source", source},
            {"sourceLabel", labelOf(source)},
            {"id", id},
            {"displayName", maybe(r.name)},
            {"readAt", r.readAt},
            {"longRun", curveJson(m, notes)},
            {"disclaimer", kDisclaimer}};
}

json LongRunService::startScreen(const std::string& source, bool fresh) {
    std::lock_guard lock(mutex_);
    auto& st = states_[source];
    const bool running = st.screen && !st.screen->completedAt;
    if (source == "hyperliquid" && traders_.latestCapture().is_null())
        throw http::HttpError(409, "Aucune capture du classement pour l'instant : le crible attend la première.");
    // A second request during a screen changes nothing and returns its progress, even when fresh
    // is asked.
    if (running) return {{"screen", screenJsonLocked(source)}};
    // A new screen takes a new startedAt, which makes earlier reads out of date. Otherwise the
    // finished screen is reopened with its old startedAt, so only traders without a read since
    // then remain to be read.
    if (fresh || !st.screen) {
        Screen s;
        s.startedAt = clock_.nowMs();
        // A platform's screen reads today's list first unless it is already read.
        if (source == "hyperliquid")
            s.captureDay = traders_.latestCapture()["day"].get<std::string>();
        else if (st.listed && st.listed->day == dayText(s.startedAt))
            s.captureDay = st.listed->day;
        // Without a capture day, total stays 0, which is what tells step() to read the platform's
        // list first.
        if (s.captureDay) s.total = static_cast<int>(universeLocked(source).size());
        st.screen = s;
    } else {
        st.screen->completedAt.reset();
        st.screen->error.reset();
    }
    saveScreen(source, *st.screen);
    wake_.notify_all();
    return {{"screen", screenJsonLocked(source)}};
}

json LongRunService::everyone(const std::string& userId, const std::string& source,
                              const std::optional<std::string>& search) {
    // The names this user gave to traders are loaded before the lock and only for a search, so the
    // rows can be found by them as well as by id or public name.
    std::map<std::string, std::string> names;
    if (search)
        for (const auto& n : namesJson(store_, userId))
            if (n["source"] == source) names[n["id"].get<std::string>()] = n["name"].get<std::string>();
    std::lock_guard lock(mutex_);
    json columns = json::array();
    if (source == "hyperliquid")
        for (const auto* c : kHyperliquidColumns) columns.push_back(c);
    else if (const auto* platform = platformSpec(source))
        for (const auto c : platform->columns) columns.push_back(c);
    json rows = json::array();
    for (const auto& m : membersLocked(source)) {
        if (search) {
            // These views point into the member and the names map, both of which outlive the call
            // to matchesSearch().
            std::vector<std::string_view> held;
            if (m.name) held.emplace_back(*m.name);
            if (const auto f = names.find(m.id); f != names.end()) held.emplace_back(f->second);
            if (!matchesSearch(*search, m.id, held)) continue;
        }
        // Four fixed positions, then the figures in the order of columns, so the first column is
        // at index 4. Empty figures are sent as null to keep the rest aligned.
        json row = {m.id, maybe(m.name), m.value, m.gained ? 1 : 0};
        for (const auto& f : m.figures) row.push_back(maybe(f));
        rows.push_back(std::move(row));
    }
    const auto capture = captureJsonLocked(source);
    return {{"source", source},
            {"sourceLabel", labelOf(source)},
            {"day", capture.is_null() ? json() : capture["day"]},
            {"listedAt", capture.is_null() ? json() : capture["capturedAt"]},
            {"columns", std::move(columns)},
            {"rows", std::move(rows)},
            {"reads", readsJsonLocked(source)},
            {"asked", askedJsonLocked(source)},
            {"disclaimer", kDisclaimer}};
}

json LongRunService::reads(const std::string& source) {
    std::lock_guard lock(mutex_);
    return {{"reads", readsJsonLocked(source)}, {"asked", askedJsonLocked(source)}};
}

json LongRunService::startListing(const std::string& source) {
    std::lock_guard lock(mutex_);
    auto& st = states_[source];
    if (source == "hyperliquid")
        throw http::HttpError(409, "La liste d'Hyperliquid est celle de sa capture quotidienne.");
    // A list reading already under way goes on from its page instead of starting over. A screen's
    // own list phase raises the same flag, so a request made then simply joins it.
    if (!st.listing) {
        st.listing = true;
        st.listingPage = 0;
        wake_.notify_all();
    }
    return {{"asked", askedJsonLocked(source)}};
}

json LongRunService::queueReads(const std::string& source, const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    auto& st = states_[source];
    const auto now = clock_.nowMs();
    std::vector<std::string> added;
    // Skips ids already waiting or being read on request. If b is under way, asking for a, b, a
    // adds a once.
    for (const auto& id : ids)
        if (st.asking != id && st.queued.insert(id).second) {
            st.queue.push_back(id);
            added.push_back(id);
        }
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement q(db, "INSERT OR IGNORE INTO trader_longrun_asks(source, id, asked_at) VALUES (?, ?, ?)");
        for (const auto& id : added) {
            q.bind(1, source);
            q.bind(2, id);
            q.bind(3, static_cast<std::int64_t>(now));
            q.exec();
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            q.reset();
        }
    });
    // Moves forward even when all the ids were already waiting.
    st.askedAt = now;
    wake_.notify_all();
    return {{"asked", askedJsonLocked(source)}};
}

// Sources are tried in kSources order, and within one a list comes before asked reads, which come
// before the screen. The first work found is the only work done, so a later source waits while an
// earlier one has some.
bool LongRunService::step() {
    std::string source, id;
    std::optional<Member> member;
    bool screenRead = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto* s : kSources) {
            auto& st = states_[s];
            // A platform's list first: asked for, or the first phase of a screen.
            const bool screenNeedsList = st.screen && !st.screen->completedAt && std::string(s) != "hyperliquid" &&
                                         st.screen->total == 0;
            if (st.listing || screenNeedsList) {
                const auto* platform = platformSpec(s);
                st.listing = true;
                // Rounds up so a partly filled last page counts: 95 traders at 20 per page make 5
                // pages. The first four steps only advance the counter, and the fifth records the
                // list.
                const int pages = (platform->traders + platform->pageSize - 1) / platform->pageSize;
                if (++st.listingPage < pages) return true;
                const auto now = clock_.nowMs();
                // Must be set before universeLocked() is called below, because membersLocked()
                // builds a platform's list from it.
                st.listed = Listed{dayText(now), now};
                st.listing = false;
                st.listingPage = 0;
                store_.write([&](SQLite::Database& db) {
                    SQLite::Statement q(db, "INSERT OR REPLACE INTO trader_longrun_lists(source, day, listed_at) VALUES (?, ?, ?)");
                    q.bind(1, s);
                    q.bind(2, st.listed->day);
                    q.bind(3, static_cast<std::int64_t>(now));
                    q.exec();
                });
                if (screenNeedsList) {
                    st.screen->total = static_cast<int>(universeLocked(s).size());
                    st.screen->captureDay = st.listed->day;
                    saveScreen(s, *st.screen);
                }
                return true;
            }
            if (!st.queue.empty()) {
                source = s;
                id = st.queue.front();
                // Only the memory queue is emptied here. The stored ask remains until keep() runs,
                // so a stop in the middle leaves the read owed at the next start.
                st.queue.pop_front();
                st.queued.erase(id);
                st.asking = id;
                // member stays empty when the id is not in the list, and readTrader() then works
                // from the id alone.
                for (const auto& m : membersLocked(s))
                    if (m.id == id) member = m;
                break;
            }
            if (st.screen && !st.screen->completedAt) {
                const Member* next = nullptr;
                // Takes the biggest trader without a read since the screen started. No cursor is
                // kept, which is why a screen resumes after a restart from the stored reads alone.
                for (const auto* m : universeLocked(s)) {
                    const auto f = st.reads.find(m->id);
                    if (f == st.reads.end() || f->second.readAt < st.screen->startedAt) {
                        next = m;
                        break;
                    }
                }
                // Nobody is left to read, so the screen closes.
                if (!next) {
                    st.screen->completedAt = clock_.nowMs();
                    st.current.reset();
                    saveScreen(s, *st.screen);
                    return true;
                }
                source = s;
                id = next->id;
                member = *next;
                st.current = id;
                screenRead = true;
                break;
            }
        }
    }
    // No source had work, which tells run() to take its longer wait.
    if (source.empty()) return false;
    Read r;
    try {
        r = readTrader(source, id, member ? &*member : nullptr, nullptr);
    } catch (const std::exception& e) {
        // The exception left r at its defaults. Without a fresh stamp, readAt would be 0, earlier
        // than the screen's start, and the same trader would be picked again at every step.
        r.readAt = clock_.nowMs();
        r.error = "Lecture impossible.";
        log::error(std::string("traders: long-run read failed: ") + e.what());
    }
    // Stored before it is shown in memory, and before the move below empties r.
    keep(source, id, r);
    std::lock_guard lock(mutex_);
    auto& st = states_[source];
    st.reads[id] = std::move(r);
    (screenRead ? st.current : st.asking).reset();
    return true;
}

void LongRunService::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        bool worked = false;
        try {
            worked = step();
        } catch (const std::exception& e) {
            // An exception that escapes a step is logged and the loop goes on; worked is still
            // false, so the longer wait applies before the next try.
            log::error(std::string("traders: long-run step failed: ") + e.what());
        }
        std::unique_lock lock(mutex_);
        // The predicate is constantly false, so a notification cannot cut the pace between
        // requests short; only the timeout or a stop request ends the wait. The lock is released
        // while waiting, leaving request methods free to run.
        if (worked) wake_.wait_for(lock, stop, std::chrono::milliseconds(paceMs_), [] { return false; });
        else wake_.wait_for(lock, stop, std::chrono::seconds(2), [] { return false; });
    }
}

}  // namespace tavro::traders::longrun
