/*
 * Runs locked strategies live on the simulator: it starts, stops, lists and compares a user's
 * runs, and moves them forward from tick. A run is one database row whose JSON state holds its
 * position, armed entries, trades and counters; load and running read it, and save writes it back
 * together with the events queued since. On a pass, step first finishes a requested stop, then
 * decides the candle close that is due, then watches the mid for stops, targets and armed levels.
 * Orders go to the execution service under the run's own account key. The entry calls hold mutex_,
 * and tick works on cached runs (held_), so a call that changes a stored run must clear holding_,
 * or the next save from the cache would overwrite its change.
 */
#include "strategies/live/live_service.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>

#include "execution/execution_service.h"
#include "http/error.h"
#include "ids/path_param.h"
#include "ids/prefixed_ids.h"
#include "market/market_directory.h"
#include "market/mid_price.h"
#include "rules/backtest/backtester.h"
#include "rules/backtest/warmup.h"
#include "rules/intervals.h"
#include "rules/lines.h"
#include "rules/strategy_type.h"
#include "strategies/library/strategy_store.h"
#include "strategies/live/live_journal.h"
#include "strategies/live/live_records.h"
#include "strategies/runs/candle_history.h"
#include "strategies/runs/run_records.h"

namespace tavro::live {

using nlohmann::json;
namespace bt = rules::backtest;
using Steady = std::chrono::steady_clock;

namespace {

// A fraction of the notional: a fill worth 1,000 costs 0.45. enter charges it on the way in and
// closeTrade on the way out.
constexpr double kTakerFee = 0.00045;  // the backtest's, on both fills
// Caps each latency and gap series, because the whole state is serialized again at every save.
constexpr std::size_t kLatencySamples = 500;
// Wait between two attempts to close the position of a run whose stop is asked; step keeps the
// deadline in the state.
constexpr std::int64_t kStopRetryMs = 5000;
constexpr int kEventsInRun = 20;
// Used for a malformed id, an absent run and another user's run alike, so the three answers cannot
// be told apart.
const char* kUnknownRun = "Ce direct n'existe pas.";

// Durations use the steady clock, so a change of the wall clock cannot make them negative or too
// long.
double msSince(Steady::time_point from) {
    return std::chrono::duration<double, std::milli>(Steady::now() - from).count();
}

// Empty when the market has no mid at this time. Callers choose what that means: enter skips the
// entry, an exit falls back to the entry price, equityOf leaves the position out.
std::optional<double> midOf(const market::MarketSpec& m, std::int64_t now) {
    const auto mid = market::midPrice(m, now);
    if (!mid) return std::nullopt;
    return std::stod(mid->text());
}

// A price as a decimal text on the market's tick.
std::string priceText(double price, int decimals) {
    // Rounds to the nearest tick by counting ticks as an integer: 100.256 with 2 decimals becomes
    // 10026 ticks, so 100.26.
    return decimal::Decimal(std::llround(price * std::pow(10, decimals)), decimals).trimmed().text();
}

// Quantities go down to the market's size step: never more than the rules' size.
std::optional<decimal::Decimal> quantityOf(double quantity, int sizeDecimals) {
    // The 1e-9 absorbs binary rounding before the floor: 0.29 * 100 gives 28.999999999999996,
    // which would otherwise lose a whole step and become 28.
    const double scaled = std::floor(quantity * std::pow(10, sizeDecimals) + 1e-9);
    // Less than one step cannot be ordered; enter turns the empty result into a skipped entry.
    if (scaled < 1) return std::nullopt;
    return decimal::Decimal(static_cast<std::int64_t>(scaled), sizeDecimals);
}

// The equity curve keeps every close of its last 500 points and every other one before, so a
// run of months on minutes stays a few thousand points.
constexpr std::size_t kCurvePoints = 2000, kCurveRecent = 500;
// The 2001st point triggers a thinning: of the 1501 older points the 751 at even indexes stay,
// plus the last 500, so 1251 remain and the next thinning comes 750 closes later. Points that live
// through several passes grow sparser each time, while the first point of the curve stays, being
// at index 0.
void pushCurve(json& curve, std::int64_t atMs, double equity) {
    // A point is a two-element array, time then equity.
    curve.push_back({atMs, equity});
    if (curve.size() <= kCurvePoints) return;
    json thinned = json::array();
    const auto older = curve.size() - kCurveRecent;
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (i >= older || i % 2 == 0) thinned.push_back(curve[i]);
    curve = std::move(thinned);
}

// Appends and drops the oldest value beyond the cap, so the figures drawn from a series describe
// its most recent 500 samples.
void sample(json& series, double ms) {
    series.push_back(ms);
    if (series.size() > kLatencySamples) series.erase(series.begin());
}

// Integer division aligns on multiples of the candle length since the epoch: with len 3,600,000,
// 7,500,000 gives 7,200,000. A time exactly on a close gives that close itself.
std::int64_t closeBefore(std::int64_t now, std::int64_t len) { return now / len * len; }

// How late a close may still be decided: half its candle, a minute at most.
std::int64_t graceMs(std::int64_t len) { return std::min<std::int64_t>(len / 2, 60'000); }

// The closes due at `now` when `next` is the first not yet decided: the latest whose decision
// time has passed is decided while within the grace; the earlier ones, and the latest past the
// grace, are missed, never decided after the fact.
struct Due {
    // Closes passed over without a decision, counting from the `next` given to dueAt.
    std::int64_t missed = 0;
    // Empty both when no close is due yet and when the latest one is past its grace.
    std::optional<std::int64_t> decide;
    std::int64_t next = 0;
};
// Example with one-minute candles, so a grace of 30,000: next is 600,000 and now is 790,000 plus
// the decision delay. The latest close is 780,000; 600,000, 660,000 and 720,000 are missed,
// 780,000 is 10,000 late and still decided, and next becomes 840,000. At 40,000 late it would be a
// fourth missed close and nothing would be decided.
Due dueAt(std::int64_t next, std::int64_t now, std::int64_t len) {
    Due d;
    d.next = next;
    if (now < next + kDecisionDelayMs) return d;
    // The delay is taken off before rounding, so a close whose decision time has not come yet is
    // not picked as the latest.
    const auto latest = closeBefore(now - kDecisionDelayMs, len);
    d.missed = (latest - next) / len;
    if (now - (latest + kDecisionDelayMs) <= graceMs(len))
        d.decide = latest;
    else
        ++d.missed;
    // Moves past the latest close whether it was decided or missed, so the same close does not
    // come up twice.
    d.next = latest + len;
    return d;
}

}  // namespace

// One live_runs row in memory, with the events not yet written. Changes to it reach the database
// through save, which leaves the identity, rules, capital and account columns as start inserted
// them.
struct LiveService::Run {
    std::string id, userId, strategyId, fingerprint, capitalText, account, status;
    int version = 0;
    json rules;
    std::int64_t createdMs = 0;
    std::optional<std::int64_t> startedMs, stoppedMs;
    std::optional<std::string> stopKind, stopMessage;
    bool stopAsked = false;
    json state;
    // Stored with the run, so numbering goes on after a restart; (run_id, seq) is the primary key
    // of the events, and a reused number would make the insert fail.
    std::int64_t nextSeq = 1;
    // Queued by event and emptied once written. tick also takes a non-empty queue as a reason to
    // save.
    std::vector<json> newEvents;
    // Read once from the rules.
    const market::MarketSpec* market = nullptr;
    // Candle length in milliseconds; one hour stands in when the rules' timeframe is not
    // recognised.
    std::int64_t len = 3'600'000;

    // The amount stays the text the user sent and is parsed on use; readCapital has checked its
    // shape before a run is created.
    double capital() const { return std::stod(capitalText); }
    // Derived from the id alone, so a run reloaded after a restart finds the same account.
    std::string accountKey() const { return "run:" + id; }
    // Stamps and queues, without writing. The number is consumed here, so code that drops a queued
    // event must also give its number back, as closeForStop does.
    void event(json e, std::int64_t now) {
        e["seq"] = nextSeq++;
        e["atMs"] = now;
        newEvents.push_back(std::move(e));
    }
};

// Takes a JSON string, not a number, from 10 to 1,000,000 with at most two decimals: "250.50"
// passes, "9.99" fails the range, "1e5" and "10.123" fail the shape. A null value, which start
// passes for an absent capital, gives an empty result.
std::optional<double> readCapital(const json& value) {
    if (!value.is_string()) return std::nullopt;
    // Static, so the expression is compiled once. Having passed it, the text cannot make std::stod
    // throw.
    static const std::regex shape(R"(^\d{1,7}(\.\d{1,2})?$)");
    const auto text = value.get<std::string>();
    if (!std::regex_match(text, shape)) return std::nullopt;
    const double v = std::stod(text);
    if (v < 10 || v > 1'000'000) return std::nullopt;
    return v;
}

LiveService::LiveService(store::Store& store, const clock::Clock& clock,
                         execution::ExecutionService& execution)
    : store_(store), clock_(clock), execution_(execution) {}

// Defaulted here, where Run is a complete type: destroying the held runs needs its definition.
LiveService::~LiveService() = default;

// --- storage ---------------------------------------------------------------------------------

namespace {
// The order is a contract: fill reads these columns by index and start binds its values by
// position. A column added or moved here must be changed in both, and in the schema.
constexpr const char* kRunColumns =
    "id, user_id, strategy_id, version, fingerprint, rules, capital, account, status, created_ms, "
    "started_ms, stopped_ms, stop_kind, stop_message, stop_asked, state, next_seq";
}

// Expects the current row of a statement that selected kRunColumns, and a freshly built target:
// null columns leave the target's fields as they are, so a reused object would keep old stop data.
// Rules or state that are not valid JSON make it throw.
template <class R>
static void fill(R& r, SQLite::Statement& q) {
    r.id = q.getColumn(0).getString();
    r.userId = q.getColumn(1).getString();
    r.strategyId = q.getColumn(2).getString();
    r.version = q.getColumn(3).getInt();
    r.fingerprint = q.getColumn(4).getString();
    r.rules = json::parse(q.getColumn(5).getString());
    r.capitalText = q.getColumn(6).getString();
    r.account = q.getColumn(7).getString();
    r.status = q.getColumn(8).getString();
    r.createdMs = q.getColumn(9).getInt64();
    if (!q.isColumnNull(10)) r.startedMs = q.getColumn(10).getInt64();
    if (!q.isColumnNull(11)) r.stoppedMs = q.getColumn(11).getInt64();
    if (!q.isColumnNull(12)) r.stopKind = q.getColumn(12).getString();
    if (!q.isColumnNull(13)) r.stopMessage = q.getColumn(13).getString();
    r.stopAsked = q.getColumn(14).getInt() != 0;
    r.state = json::parse(q.getColumn(15).getString());
    r.nextSeq = q.getColumn(16).getInt64();
    // Null when the rules name a market the engine does not know; step then decides nothing for
    // the run and compare answers 409.
    r.market = market::findMarket(r.rules.value("market", std::string()));
    r.len = rules::intervalMs(r.rules.value("timeframe", std::string("1h"))).value_or(3'600'000);
}

// The user is part of the condition, so someone else's run comes back empty, just like an id that
// does not exist.
std::optional<LiveService::Run> LiveService::load(const std::string& userId,
                                                  const std::string& runId) {
    return store_.read([&](SQLite::Database& db) -> std::optional<Run> {
        SQLite::Statement q(db, std::string("SELECT ") + kRunColumns +
                                    " FROM live_runs WHERE id = ? AND user_id = ?");
        q.bind(1, runId);
        q.bind(2, userId);
        if (!q.executeStep()) return std::nullopt;
        Run r;
        fill(r, q);
        return r;
    });
}

// Covers every user's runs, oldest first, because the loop serves them all; stopAll filters by
// user itself.
std::vector<LiveService::Run> LiveService::running() {
    return store_.read([&](SQLite::Database& db) {
        std::vector<Run> out;
        SQLite::Statement q(db, std::string("SELECT ") + kRunColumns +
                                    " FROM live_runs WHERE status = 'running' ORDER BY created_ms");
        while (q.executeStep()) {
            Run r;
            fill(r, q);
            out.push_back(std::move(r));
        }
        return out;
    });
}

// Writes the row and its queued events in one write, so the stored state and the journal cannot
// drift apart.
void LiveService::save(Run& run) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement u(db,
                            "UPDATE live_runs SET status = ?, started_ms = ?, stopped_ms = ?, "
                            "stop_kind = ?, stop_message = ?, stop_asked = ?, state = ?, next_seq = ? "
                            "WHERE id = ?");
        u.bind(1, run.status);
        // A bind without a value stores NULL, which fill reads back as an empty optional.
        if (run.startedMs) u.bind(2, *run.startedMs); else u.bind(2);
        if (run.stoppedMs) u.bind(3, *run.stoppedMs); else u.bind(3);
        if (run.stopKind) u.bind(4, *run.stopKind); else u.bind(4);
        if (run.stopMessage) u.bind(5, *run.stopMessage); else u.bind(5);
        u.bind(6, run.stopAsked ? 1 : 0);
        u.bind(7, run.state.dump());
        u.bind(8, run.nextSeq);
        u.bind(9, run.id);
        u.exec();
        for (auto& e : run.newEvents) {
            // A closed trade goes to the journal in the same write, as its automatic entries do.
            if (e.contains("trade") && e["trade"].is_object()) {
                const auto market = run.rules.value("market", std::string());
                const auto timeframe = run.rules.value("timeframe", std::string());
                // Receives the same database handle, so the journal entry belongs to this write
                // too.
                const auto entry = journalClosedTrade(
                    db, run.userId, {run.strategyId, run.version, market, timeframe, e["trade"]},
                    clock_.nowMs());
                // The id must be set before the body is dumped below, otherwise the stored event
                // would lack the link to its journal entry.
                if (entry) e["journalEntryId"] = *entry;
            }
            SQLite::Statement i(db, "INSERT INTO live_events (run_id, seq, body) VALUES (?, ?, ?)");
            i.bind(1, run.id);
            i.bind(2, e.at("seq").get<std::int64_t>());
            i.bind(3, e.dump());
            i.exec();
        }
    });
    // Cleared after the write has returned: if it throws, the events are still queued in this
    // object.
    run.newEvents.clear();
}

// --- figures -----------------------------------------------------------------------------------

namespace {

// Multiplies a price difference so that a gain is positive on both sides: a short from 100 to 90
// gives -10 * -1 = 10.
double sideSign(const json& p) { return p.value("side", "long") == "short" ? -1.0 : 1.0; }

double unrealized(const json& position, double mark) {
    const double qty = std::stod(position.at("quantity").get<std::string>());
    return (mark - position.at("entryPrice").get<double>()) * sideSign(position) * qty -
           position.value("fees", 0.0);
}

// Starting capital plus the net of closed trades, plus the open position when there is a mark.
// Without a mark the position counts for nothing, its entry fee included.
double equityOf(const json& state, double capital, std::optional<double> mark) {
    double e = capital + state.value("realized", 0.0);
    if (state.contains("position") && state["position"].is_object() && mark)
        e += unrealized(state["position"], *mark);
    return e;
}

// The keys the rest of the code relies on. `nextCloseMs` and `position` are read without a
// default, so they must exist from the start; `position` is null or an object, and is tested that
// way throughout. Flags such as `pending` are read with a default. `stopFailed`, `stopRetryMs` and
// `dirty` are absent here and appear when needed.
json freshState(std::int64_t nextClose) {
    return {{"nextCloseMs", nextClose},
            {"lastCloseMs", nullptr},
            {"counts",
             {{"closes", 0}, {"signals", 0}, {"entries", 0}, {"exits", 0}, {"missed", 0},
              {"armed", 0}, {"touches", 0}}},
            {"position", nullptr},
            {"armed", json::array()},
            {"pending", false},
            {"waiting", nullptr},
            {"trades", json::array()},
            {"curve", json::array()},
            {"realized", 0.0},
            {"latency",
             {{"candles", json::array()}, {"decision", json::array()}, {"execution", json::array()},
              {"confirmation", json::array()}, {"total", json::array()}}},
            {"touchLatency",
             {{"feed", json::array()}, {"decision", json::array()}, {"execution", json::array()},
              {"confirmation", json::array()}, {"total", json::array()}}},
            {"gaps", json::array()},
            {"skipped", json::object()}};
}

// A counter missing from a stored state starts from zero.
void count(json& state, const char* key, int by = 1) {
    state["counts"][key] = state["counts"].value(key, 0) + by;
}

}  // namespace

// --- calls ------------------------------------------------------------------------------------

json LiveService::start(const std::string& userId, const json& body) {
    // Checks run from the request's shape to the stored version, and nothing is written until they
    // have all passed; the row and its first event are then inserted together.
    std::lock_guard lock(mutex_);
    std::vector<http::Issue> issues;
    if (!body.is_object()) throw http::HttpError(400, "Corps JSON attendu.");
    const auto strategyId = body.value("strategyId", std::string());
    if (!ids::isStrategyId(strategyId)) throw http::HttpError(404, ids::texts::unknownStrategy);
    // An absent version becomes a JSON null, which fails the integer test below and gets the same
    // answer as a wrong type.
    const auto& v = body.contains("version") ? body["version"] : json();
    if (!v.is_number_integer() || v.get<std::int64_t>() < 1)
        throw http::HttpError(422, "Version attendue.", {{"version", "nombre entier attendu"}});
    const int version = v.get<int>();
    const auto fingerprint = body.value("fingerprint", std::string());
    const json settings = body.value("settings", json::object());
    if (!settings.is_object())
        throw http::HttpError(422, "Réglages attendus.", {{"settings", "objet attendu"}});
    const auto capital = readCapital(settings.contains("capital") ? settings["capital"] : json());
    if (!capital)
        throw http::HttpError(422, "De 10 $ à 1 000 000 $.",
                              {{"settings.capital", "De 10 $ à 1 000 000 $."}});
    const auto account = settings.value("account", std::string(kSimulatorAccount));

    // The stored version decides what runs; the client's copy of the rules is never run.
    const auto detail = rules::readStrategy(store_, userId, strategyId, version);
    // Two distinct absences: no such strategy is a 404, while a strategy without this version is a
    // 422 on the version field.
    if (!detail) throw http::HttpError(404, ids::texts::unknownStrategy);
    if (!detail->shown)
        throw http::HttpError(422, "Cette version n'existe pas.", {{"version", "Cette version n'existe pas."}});
    const auto& shown = *detail->shown;
    if (shown.status != "locked")
        throw http::HttpError(409, "Cette version est un brouillon : un backtest la fige, et seule une "
                                   "version figée tourne en direct.");
    if (shown.strategyType.value_or("") != "systematic")
        throw http::HttpError(409, "Seule une stratégie systématique tourne en direct.");
    // The client sends the fingerprint of what the user last read; a difference means the stored
    // version is not the one they agreed to run.
    if (fingerprint != shown.fingerprint)
        throw http::HttpError(409, "Cette version a changé depuis ta lecture : relis-la avant de la lancer.");
    if (account != kSimulatorAccount)
        throw http::HttpError(422, "Ce compte n'est pas à toi, ou n'est pas connecté.",
                              {{"settings.account", "Compte inconnu."}});
    const auto* market = market::findMarket(shown.rules.value("market", std::string()));
    if (!market) throw http::HttpError(422, "Ce marché n'a pas de prix dans le moteur.");

    const auto now = clock_.nowMs();
    const auto len = rules::intervalMs(shown.rules.at("timeframe").get<std::string>()).value_or(3'600'000);
    Run run;
    run.id = ids::newLiveRunId();
    run.userId = userId;
    run.strategyId = strategyId;
    run.version = version;
    run.fingerprint = shown.fingerprint;
    run.rules = shown.rules;
    run.capitalText = settings.at("capital").get<std::string>();
    run.account = account;
    run.createdMs = now;
    run.market = market;
    run.len = len;
    // The first close strictly after now. An hourly run started at 10:20 first decides the 11:00
    // close, and so does one started at exactly 10:00.
    run.state = freshState(closeBefore(now, len) + len);
    // The name and the readable lines are copied into the state at the start, so the run keeps
    // them as they stood then.
    run.state["name"] = detail->strategy.name;
    run.state["lines"] = rules::lines(shown.rules);

    // The count and the insert share one write, so the limit is tested against the very rows the
    // insert adds to. Returns true, with nothing inserted, when the user is at the limit.
    const bool full = store_.write([&](SQLite::Database& db) {
        SQLite::Statement c(db, "SELECT COUNT(*) FROM live_runs WHERE user_id = ? AND status = 'running'");
        c.bind(1, userId);
        c.executeStep();
        if (c.getColumn(0).getInt() >= kMaxRunning) return true;
        run.status = "running";
        run.startedMs = now;
        // Queued before the insert on purpose: the event takes number 1 and moves nextSeq to 2,
        // the value bound into the row. Binding earlier would store 1 and make the next event
        // collide with this one.
        run.event({{"kind", "start"},
                   {"text", "Direct lancé : première décision à la clôture suivante."}},
                  now);
        SQLite::Statement i(db, std::string("INSERT INTO live_runs (") + kRunColumns +
                                    ") VALUES (?,?,?,?,?,?,?,?,?,?,?,NULL,NULL,NULL,0,?,?)");
        i.bind(1, run.id);
        i.bind(2, userId);
        i.bind(3, strategyId);
        i.bind(4, version);
        i.bind(5, run.fingerprint);
        i.bind(6, run.rules.dump());
        i.bind(7, run.capitalText);
        i.bind(8, account);
        i.bind(9, run.status);
        i.bind(10, now);
        i.bind(11, now);
        i.bind(12, run.state.dump());
        i.bind(13, run.nextSeq);
        i.exec();
        for (const auto& e : run.newEvents) {
            SQLite::Statement ev(db, "INSERT INTO live_events (run_id, seq, body) VALUES (?, ?, ?)");
            ev.bind(1, run.id);
            ev.bind(2, e.at("seq").get<std::int64_t>());
            ev.bind(3, e.dump());
            ev.exec();
        }
        return false;
    });
    if (full)
        throw http::HttpError(409, "Déjà " + std::to_string(kMaxRunning) +
                                       " stratégies en direct : arrête-en une depuis la bibliothèque.");
    run.newEvents.clear();
    // The cached list does not contain this run; the next tick rereads the running rows and picks
    // it up.
    holding_ = false;
    return runJson(run);
}

json LiveService::read(const std::string& userId, const std::string& runId) {
    std::lock_guard lock(mutex_);
    // The id's form is checked before any query; load then checks that the run belongs to the
    // user.
    if (!ids::isLiveRunId(runId)) throw http::HttpError(404, kUnknownRun);
    auto run = load(userId, runId);
    if (!run) throw http::HttpError(404, kUnknownRun);
    return runJson(*run);
}

json LiveService::stop(const std::string& userId, const std::string& runId) {
    std::lock_guard lock(mutex_);
    if (!ids::isLiveRunId(runId)) throw http::HttpError(404, kUnknownRun);
    auto run = load(userId, runId);
    if (!run) throw http::HttpError(404, kUnknownRun);
    // Stopping a run that is already stopped changes nothing and returns it as it is.
    if (run->status == "running") {
        // Set before the close is attempted and saved whatever its result, so a close that fails
        // is taken up again by step, even after a restart.
        run->stopAsked = true;
        run->stopKind = "user";
        closeForStop(*run, clock_.nowMs());
        save(*run);
        holding_ = false;
    }
    return runJson(*run);
}

json LiveService::stopAll(const std::string& userId) {
    {
        // The lock ends with this block, because overview below takes the same mutex.
        std::lock_guard lock(mutex_);
        for (auto& run : running()) {
            if (run.userId != userId) continue;
            run.stopAsked = true;
            run.stopKind = "stop_all";
            closeForStop(run, clock_.nowMs());
            // Saved one by one: a run whose close fails keeps its stop asked and does not hold
            // back the others.
            save(run);
        }
        holding_ = false;
    }
    return overview(userId);
}

// Closes the position, then the run; a close whose result is unknown leaves the run running,
// its stop asked, for the next step to finish.
bool LiveService::closeForStop(Run& run, std::int64_t now) {
    // Returns true once the run is stopped. It changes the run in memory, and the caller saves it.
    auto& state = run.state;
    // The 0 says that no candle close led to this exit: the event carries no closeMs and the trade
    // is dated now.
    if (state["position"].is_object() && !exitPosition(run, "stopped", 0, now)) {
        // The journal tells the first failed close; the retries that fail alike add nothing.
        if (state.value("stopFailed", false)) {
            // exitPosition has just queued its failed exit as the last event, so the last one is
            // the one to drop. Its number goes back with it: an event numbered 7 had moved nextSeq
            // to 8, which returns to 7 and leaves no hole.
            run.newEvents.pop_back();
            --run.nextSeq;
        }
        state["stopFailed"] = true;
        return false;
    }
    state["armed"] = json::array();
    run.status = "stopped";
    run.stoppedMs = now;
    // Defaults for a run that reaches its stop with neither field set; a kind already given, such
    // as stop_all, is kept.
    if (!run.stopKind) run.stopKind = "user";
    if (!run.stopMessage) run.stopMessage = "";
    run.event({{"kind", "stop"},
               {"text", *run.stopKind == "stop_all" ? "Direct arrêté : tous les directs arrêtés."
                                                    : "Direct arrêté à ta demande."}},
              now);
    return true;
}

json LiveService::overview(const std::string& userId) {
    // Builds the full record of each of the user's runs, newest first, then shortens the stopped
    // ones with summaryOf.
    std::lock_guard lock(mutex_);
    json running = json::array(), runs = json::array();
    const auto all = store_.read([&](SQLite::Database& db) {
        std::vector<Run> out;
        SQLite::Statement q(db, std::string("SELECT ") + kRunColumns +
                                    " FROM live_runs WHERE user_id = ? ORDER BY created_ms DESC");
        q.bind(1, userId);
        while (q.executeStep()) {
            Run r;
            fill(r, q);
            out.push_back(std::move(r));
        }
        return out;
    });
    for (const auto& r : all) {
        auto j = runJson(r);
        if (r.status == "running")
            running.push_back(std::move(j));
        else
            runs.push_back(summaryOf(j));
    }
    // The offset and the uncertainty are zero because the times come from the engine's own clock,
    // not from a remote one that would have to be measured.
    return {{"service", {{"where", "le moteur local de cet ordinateur"}, {"alwaysOn", false}}},
            {"running", running},
            {"runs", runs},
            {"maxRunning", kMaxRunning},
            {"accounts", json::array()},
            {"clock",
             {{"offsetMs", 0}, {"uncertaintyMs", 0}, {"server", "horloge du moteur"},
              {"measuredAtMs", clock_.nowMs()}}}};
}

json LiveService::events(const std::string& userId, const std::string& runId, int limit,
                         std::optional<std::int64_t> before) {
    std::lock_guard lock(mutex_);
    if (!ids::isLiveRunId(runId) || !load(userId, runId)) throw http::HttpError(404, kUnknownRun);
    // The limit is brought into range rather than refused: 0 becomes 1 and 10,000 becomes 500.
    limit = std::clamp(limit, 1, 500);
    return store_.read([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "SELECT seq, body FROM live_events WHERE run_id = ? AND seq < ? "
                            "ORDER BY seq DESC LIMIT ?");
        q.bind(1, runId);
        // Without a cursor the bound is the largest integer, so the page starts at the newest
        // event.
        q.bind(2, before.value_or(std::numeric_limits<std::int64_t>::max()));
        // One row more than the page, just to learn whether another page exists. With limit 2 and
        // events 5, 4, 3, the page holds 5 and 4 and `next` is 4; asking again with before = 4
        // starts at 3.
        q.bind(3, limit + 1);
        json events = json::array();
        std::optional<std::int64_t> next;
        while (q.executeStep()) {
            if (static_cast<int>(events.size()) == limit) {
                next = events.back()["seq"].get<std::int64_t>();
                break;
            }
            events.push_back(json::parse(q.getColumn(1).getString()));
        }
        json out = {{"events", events}};
        // Null tells the client that it has reached the oldest event.
        out["next"] = next ? json(*next) : json(nullptr);
        return out;
    });
}

// Reads the last events from the database, so events still queued in the run do not show: callers
// save first.
json LiveService::runJson(const Run& run) {
    const auto mark = run.market ? midOf(*run.market, clock_.nowMs()) : std::nullopt;
    json events = store_.read([&](SQLite::Database& db) {
        json out = json::array();
        SQLite::Statement q(db, "SELECT body FROM live_events WHERE run_id = ? ORDER BY seq DESC LIMIT ?");
        q.bind(1, run.id);
        q.bind(2, kEventsInRun);
        while (q.executeStep()) out.push_back(json::parse(q.getColumn(0).getString()));
        return out;
    });
    // Filled by position, so the order must follow the fields of LiveRunView. The view holds
    // references to the run and to the local events, and must not outlive this call.
    LiveRunView view{run.id,         run.strategyId, run.version,   run.fingerprint, run.rules,
                     run.capitalText, run.account,   run.status,    run.createdMs,   run.startedMs,
                     run.stoppedMs,  run.stopKind,   run.stopMessage, run.stopAsked, run.state,
                     events,         mark,           clock_.nowMs()};
    return liveRunJson(view);
}

// --- the loop -----------------------------------------------------------------------------------

void LiveService::resumeAll() {
    // Brings stored runs up to date after the engine was down: missed closes are counted, armed
    // entries dropped and a resume event written for each running run.
    std::lock_guard lock(mutex_);
    const auto now = clock_.nowMs();
    for (auto& run : running()) {
        auto& state = run.state;
        // With a close still in its grace, nextCloseMs is set to that very close: the earlier ones
        // are counted here once, and step later finds no miss before it. Otherwise it moves to the
        // next close to come.
        const auto due = dueAt(state["nextCloseMs"].get<std::int64_t>(), now, run.len);
        // A close still within its grace is left for the loop to decide.
        if (due.decide) state["nextCloseMs"] = *due.decide;
        else state["nextCloseMs"] = due.next;
        const auto missed = due.missed;
        std::string text = "Direct repris après l'arrêt du moteur.";
        if (missed > 0) {
            count(state, "missed", static_cast<int>(missed));
            text += " " + std::to_string(missed) +
                    (missed > 1 ? " clôtures manquées, jamais décidées après coup."
                                : " clôture manquée, jamais décidée après coup.");
        }
        state["armed"] = json::array();  // an armed entry lives until its next close, gone by now
        run.event({{"kind", "resume"}, {"text", text}}, now);
        save(run);
    }
    // Any cached copy predates these saves and must be read again.
    holding_ = false;
}

void LiveService::tick() {
    // One pass over the running runs. They are read from the database on the first pass and after
    // holding_ was cleared; other passes work on the copies in memory.
    std::lock_guard lock(mutex_);
    const auto now = clock_.nowMs();
    if (!holding_) {
        held_ = running();
        holding_ = true;
    }
    try {
        for (auto& run : held_) {
            step(run, now);
            // `dirty` marks a change of state that produced no event. It is erased before the
            // save, so it does not reach the stored state.
            if (!run.newEvents.empty() || run.state.value("dirty", false)) {
                run.state.erase("dirty");
                save(run);
            }
        }
    } catch (...) {
        // The copies may be half changed after an error. Forgetting them makes the next pass
        // restart from what was last saved; the runs after the failing one wait for that pass.
        holding_ = false;
        throw;
    }
    // Runs that stopped during the pass leave the cache after their save, without a new read.
    std::erase_if(held_, [](const Run& r) { return r.status != "running"; });
}

// Hands over the decision durations gathered since the last call and starts afresh, so a duration
// is reported once. The clear gives the moved-from vector a known, empty content.
std::vector<double> LiveService::takeDecisionTimes() {
    std::lock_guard lock(mutex_);
    auto out = std::move(decisionTimes_);
    decisionTimes_.clear();
    return out;
}

void LiveService::step(Run& run, std::int64_t now) {
    auto& state = run.state;
    // A requested stop comes before everything else: such a run decides no more closes and watches
    // no more prices.
    if (run.stopAsked) {
        // A close that failed is tried again a few seconds later, not at every pass.
        if (now < state.value("stopRetryMs", std::int64_t{0})) return;
        if (!closeForStop(run, now)) state["stopRetryMs"] = now + kStopRetryMs;
        state["dirty"] = true;
        return;
    }
    // Without a known market there are neither candles nor a mid to work with.
    if (!run.market) return;
    const auto next = state["nextCloseMs"].get<std::int64_t>();
    if (now >= next + kDecisionDelayMs) {
        // The kill switch closes every account of the simulator, this run's too: the run
        // records what it finds and stops.
        if (execution_.status(run.userId)["killSwitch"].value("active", false)) {
            // Comes first, so that the trade is recorded ahead of the stop event and while the
            // position is still in the state.
            closedOutside(run, now);
            state["armed"] = json::array();
            run.status = "stopped";
            run.stoppedMs = now;
            run.stopKind = "kill_switch";
            run.stopMessage = "Arrêt d'urgence des connecteurs : le direct s'est arrêté avec lui.";
            run.event({{"kind", "stop"}, {"text", *run.stopMessage}}, now);
            state["dirty"] = true;
            return;
        }
        // A pass late past closes (a busy machine, a clock moved forward) misses them.
        const auto due = dueAt(next, now, run.len);
        if (due.missed > 0) count(state, "missed", static_cast<int>(due.missed));
        if (due.decide) decideClose(run, *due.decide, now);
        // Moves on after the decision. If decideClose throws, tick drops this copy and the stored
        // row still names the old close, which the next pass takes up while it is within its
        // grace.
        state["nextCloseMs"] = due.next;
        state["dirty"] = true;
    }
    // Runs on the same pass as a decision too, so a position just opened or an entry just armed is
    // checked against the mid at once.
    watchPrice(run, now);
}

void LiveService::decideClose(Run& run, std::int64_t closeMs, std::int64_t now) {
    auto& state = run.state;
    const auto begun = Steady::now();
    state["armed"] = json::array();  // an armed entry is disarmed at the next close
    // The candles up to this close, with the warm-up the rules read.
    const auto timeframe = run.rules.at("timeframe").get<std::string>();
    const auto warmup = bt::warmupMs(run.rules);
    // Reaches back over the warm-up and one more candle, rounded down to a candle's opening. With
    // hourly candles, a warm-up of 5,400,000 and a close at 36,000,000, 27,000,000 is rounded down
    // to 25,200,000.
    const auto from = (closeMs - warmup - run.len) / run.len * run.len;
    auto history = rules::runs::readHistory(*run.market, timeframe, run.len, from, closeMs - run.len,
                                            closeMs, {});
    const double candlesMs = msSince(begun);
    count(state, "closes");
    state["lastCloseMs"] = closeMs;
    const auto& bars = history.bars;
    // Bars are dated by their opening, so the last one must open one candle before the close.
    // Anything older would have the rules decide on stale data. The close still counts as seen,
    // but it adds no curve point and no latency sample.
    if (bars.size() == 0 || bars.t.back() != closeMs - run.len) {
        run.event({{"kind", "note"}, {"closeMs", closeMs},
                   {"text", "Bougie manquante à cette clôture : rien n'est décidé."}},
                  now);
        return;
    }
    const auto decisionStart = Steady::now();
    // Rebuilds the position in the backtester's form, so the same decision code serves both. It
    // stays a snapshot: what follows tests `held`, not the state, which an exit may have changed.
    std::optional<bt::HeldPosition> held;
    if (state["position"].is_object()) {
        const auto& p = state["position"];
        bt::HeldPosition h;
        h.entryId = p["entryId"].get<std::string>();
        h.side = p["side"] == "short" ? bt::Side::short_ : bt::Side::long_;
        h.openedAt = p["openedAt"].get<std::int64_t>();
        h.entryPrice = p["entryPrice"].get<double>();
        h.stop = p["stop"].get<double>();
        // The target is null in the state when the entry has none.
        if (p.contains("target") && p["target"].is_number()) h.target = p["target"].get<double>();
        h.quantity = std::stod(p["quantity"].get<std::string>());
        held = h;
    }
    bt::BacktestSettings settings;
    // The open position is valued at the close of the decided candle; bars is known not to be
    // empty at this point.
    settings.capital = equityOf(state, run.capital(), bars.close.back());
    settings.priceDecimals = run.market->priceDecimals;
    const auto decision = bt::decideAtClose(run.rules, bars, settings, held);
    const double decisionMs = msSince(decisionStart);
    // Kept apart from the run's own samples: this list mixes the runs and is emptied by
    // takeDecisionTimes.
    decisionTimes_.push_back(decisionMs);
    sample(state["latency"]["candles"], candlesMs);
    sample(state["latency"]["decision"], decisionMs);

    if (held) {
        // A position starts at 0 on entry, so the first close after it counts 1.
        state["position"]["candlesHeld"] = state["position"].value("candlesHeld", 0) + 1;
        // A target that moves with the rules is stored here, and watchPrice tests the new level
        // from this pass on.
        if (decision.target) {
            state["position"]["target"] = *decision.target;
            run.event({{"kind", "close"}, {"closeMs", closeMs}, {"action", "levels"},
                       {"entryId", held->entryId},
                       {"price", priceText(*decision.target, run.market->priceDecimals)}},
                      now);
        }
        // When the exit is not confirmed the position stays in the state, and the next close
        // decides on it again.
        if (decision.exitNext) {
            count(state, "signals");
            exitPosition(run, decision.exitNext == bt::ExitReason::time ? "time" : "exit_rule",
                         closeMs, now);
        }
    }
    // `held` still describes the start of this close, so a run that has just exited does not enter
    // again on the same close. An entry of unknown result blocks new ones as well, since it may
    // have been executed.
    if (!held && !state.value("pending", false) && decision.signal) {
        count(state, "signals");
        const auto& s = *decision.signal;
        // Kept as JSON because an armed signal is saved with the state and used by enter on a
        // later pass. The kinds are stored as the numbers of their enums, which enter casts back,
        // so renumbering those enums would change the meaning of stored entries.
        json signal = {{"entryId", s.entryId},
                       {"side", s.side == bt::Side::short_ ? "short" : "long"},
                       {"trigger", s.trigger},
                       {"direction", s.above ? "above" : "below"},
                       {"level", s.level},
                       {"followsTarget", s.followsTarget},
                       {"stopKind", static_cast<int>(s.levels.stopKind)},
                       {"stopValue", s.levels.stopValue},
                       {"targetKind", static_cast<int>(s.levels.targetKind)},
                       {"targetValue", s.levels.targetValue},
                       {"closeMs", closeMs},
                       {"untilMs", closeMs + run.len}};
        // A signal with a trigger sends no order now: it waits for watchPrice to see its level
        // reached before untilMs. The others enter at the current mid.
        if (s.trigger) {
            count(state, "armed");
            state["armed"].push_back(signal);
            run.event({{"kind", "close"}, {"closeMs", closeMs}, {"entryId", s.entryId},
                       {"armed", json::array({{{"entryId", s.entryId}, {"side", signal["side"]},
                                               {"direction", signal["direction"]},
                                               {"level", s.level}, {"closeMs", closeMs},
                                               {"untilMs", closeMs + run.len}}})}},
                      now);
        } else {
            enter(run, signal, closeMs, now, std::nullopt);
        }
    }
    // Adds the reasons counted by the rules to the run's totals; enter adds its own refusals to
    // the same map.
    for (const auto& [reason, n] : decision.skipped)
        state["skipped"][reason] = state["skipped"].value(reason, 0) + n;
    // Read after the orders, so the curve point includes an entry or an exit made at this close.
    // Without a mid the point holds the realized equity alone.
    const auto mark = midOf(*run.market, now);
    pushCurve(state["curve"], closeMs, equityOf(state, run.capital(), mark));
    sample(state["latency"]["total"], msSince(begun));
}

void LiveService::enter(Run& run, const json& signal, std::int64_t closeMs, std::int64_t now,
                        std::optional<double> touchedMid) {
    // Shared by entries at a close and by touched ones; touchedMid tells them apart. It sizes the
    // entry, sends the order and records a position when the order is confirmed.
    auto& state = run.state;
    const auto& m = *run.market;
    const auto begun = Steady::now();
    // A touch passes the mid that reached the level, so the price tested and the price recorded
    // are the same.
    const auto mid = touchedMid ? touchedMid : midOf(m, now);
    const auto entryId = signal["entryId"].get<std::string>();
    if (!mid) {
        run.event({{"kind", "close"}, {"closeMs", closeMs}, {"action", "skip"}, {"entryId", entryId},
                   {"reason", "pas de prix au milieu du carnet"}},
                  now);
        return;
    }
    bt::EntryLevels levels;
    levels.stopKind = static_cast<bt::EntryLevels::Stop>(signal["stopKind"].get<int>());
    levels.stopValue = signal["stopValue"].get<double>();
    levels.targetKind = static_cast<bt::EntryLevels::Target>(signal["targetKind"].get<int>());
    levels.targetValue = signal["targetValue"].get<double>();
    const bool isShort = signal["side"] == "short";
    const auto& sizing = run.rules.at("sizing");
    const double equity = equityOf(state, run.capital(), mid);
    // Shares its sizing code with the backtest namespace; it yields the stop, target and quantity,
    // or a reason for refusing.
    const auto fill = bt::fillAt(levels, isShort ? bt::Side::short_ : bt::Side::long_, *mid, equity,
                                 sizing.at("riskPct").get<double>(),
                                 sizing.value("maxLeverage", 50.0), m.priceDecimals);
    json base = {{"kind", "close"}, {"closeMs", closeMs}, {"entryId", entryId}};
    // The simulated mid is the price at the start of its minute: that is when it was quoted.
    const auto quoteMs = now / 60'000 * 60'000;
    if (touchedMid)
        base["trigger"] = {{"direction", signal["direction"]}, {"level", signal["level"]},
                           {"mid", priceText(*mid, m.priceDecimals)}, {"quoteMs", quoteMs}};
    const auto quantity = fill.refused ? std::nullopt : quantityOf(fill.quantity, m.sizeDecimals);
    // A refusal by the sizing rules and a quantity under one step end alike: the reason is
    // counted, a skip event is queued and no order is sent.
    if (fill.refused || !quantity) {
        const std::string reason = fill.refused ? fill.refused : "taille sous le pas du marché";
        state["skipped"][reason] = state["skipped"].value(reason, 0) + 1;
        auto e = base;
        e["action"] = "skip";
        e["reason"] = reason;
        run.event(e, now);
        return;
    }
    const double decisionMs = msSince(begun);
    execution::OrderRequest order;
    order.market = std::string(m.coin);
    order.side = isShort ? execution::Side::short_ : execution::Side::long_;
    order.quantity = *quantity;
    const double notional = fill.quantity * *mid;
    // The smallest whole leverage that covers the notional, held between 1 and 10: a notional of
    // 2,500 on an equity of 1,000 gives 2.5, rounded up to 3. The floor of 1 on equity keeps the
    // division valid when nothing is left.
    order.leverage = std::clamp(static_cast<int>(std::ceil(notional / std::max(equity, 1.0))), 1, 10);
    order.stopLoss = decimal::Decimal::parse(priceText(fill.stop, m.priceDecimals));
    // A line target moves at every close: the run watches it itself rather than resting it.
    if (fill.target && !signal.value("followsTarget", false))
        order.takeProfit = decimal::Decimal::parse(priceText(*fill.target, m.priceDecimals));
    const auto sent = Steady::now();
    const auto result = execution_.placeOrder(run.userId, order, {run.accountKey(), false});
    const double executionMs = msSince(sent);
    json refusals = json::array();
    for (const auto& r : result.refusals) refusals.push_back({{"code", r.code}, {"message", r.message}});
    json orderJson = {{"kind", "entry"},
                      {"status", execution::statusWord(result.status)},
                      {"message", result.message},
                      {"refusals", refusals},
                      {"price", priceText(*mid, m.priceDecimals)}};
    if (result.orderId) orderJson["orderId"] = *result.orderId;
    auto e = base;
    e["action"] = "entry";
    e["orders"] = json::array({orderJson});
    // The order may or may not have gone through. No position is recorded; the flag blocks new
    // entries until watchPrice has read the account.
    if (result.status == execution::OrderStatus::unknown) state["pending"] = true;
    if (result.status == execution::OrderStatus::confirmed) {
        count(state, "entries");
        const double fees = fill.quantity * *mid * kTakerFee;
        json position = {{"entryId", entryId},
                         {"side", isShort ? "short" : "long"},
                         // The entry candle opens at the signal close, on a touch as at the open.
                         {"openedAt", closeMs},
                         {"signalMs", closeMs},
                         {"entryPrice", *mid},
                         {"quantity", quantity->text()},
                         {"stop", fill.stop},
                         {"target", fill.target ? json(*fill.target) : json(nullptr)},
                         {"risk", fill.quantity * std::abs(*mid - fill.stop)},
                         {"riskPct", fill.riskPct},
                         {"candlesHeld", 0},
                         {"fees", fees},
                         {"followsTarget", signal.value("followsTarget", false)}};
        // The limit of candles is copied from the entry's rule into the position when that entry
        // sets one.
        for (const auto& entry : run.rules.at("entries"))
            if (entry.at("id") == entryId && entry.contains("maxCandles"))
                position["maxCandles"] = entry["maxCandles"];
        if (touchedMid) {
            // The level that armed the entry is kept for the trade; closeTrade copies both fields.
            position["triggerLevel"] = signal["level"];
            position["referenceEntry"] = signal["level"];
        }
        // The gap with the backtest's price: the next open, or the level on a touch.
        const double reference = touchedMid ? signal["level"].get<double>()
                                            : midOf(m, closeMs).value_or(*mid);
        // In basis points, positive when the fill is worse than the reference: against 100, a mid
        // of 100.05 is +5 for a long and -5 for a short.
        const double gap = (*mid - reference) / reference * 1e4 * (isShort ? -1.0 : 1.0);
        sample(state["gaps"], gap);
        state["position"] = position;
        e["price"] = priceText(*mid, m.priceDecimals);
    }
    // Touched entries and entries at a close keep separate series, since a touch has a price feed
    // delay and reads no candles.
    auto& lat = touchedMid ? state["touchLatency"] : state["latency"];
    sample(lat["decision"], decisionMs);
    // The simulator answers with the fill: its confirmation is inside the execution step, and
    // no confirmation of its own is measured.
    sample(lat["execution"], executionMs);
    if (touchedMid) {
        // The age of the quote when it was seen, counted from the start of its minute.
        sample(lat["feed"], static_cast<double>(now - quoteMs));
        // The total of a touch is completed here; for a close, decideClose measures it over the
        // whole decision.
        sample(lat["total"], static_cast<double>(now - quoteMs) + msSince(begun));
    }
    run.event(e, now);
}

bool LiveService::exitPosition(Run& run, const std::string& reason, std::int64_t closeMs,
                               std::int64_t now) {
    auto& state = run.state;
    const auto& m = *run.market;
    // A copy, because closeTrade sets the position in the state to null while its fields are still
    // needed.
    const auto p = state["position"];
    const auto result = execution_.closePosition(run.userId, "simulator", std::string(m.coin), 100,
                                                 {run.accountKey(), false});
    json orderJson = {{"kind", "exit"},
                      {"status", execution::statusWord(result.status)},
                      {"message", result.message},
                      {"refusals", json::array()}};
    if (result.orderId) orderJson["orderId"] = *result.orderId;
    json e = {{"kind", "close"}, {"action", "exit"}, {"entryId", p["entryId"]}, {"reason", reason},
              {"orders", json::array({orderJson})}};
    // A closeMs of 0 means an exit asked outside a candle close.
    if (closeMs) e["closeMs"] = closeMs;
    // Anything but a confirmation leaves the position in the state and returns false, so the exit
    // can be tried again.
    const bool done = result.status == execution::OrderStatus::confirmed;
    if (done) {
        // Without a mid the entry price stands in, which makes the trade flat before fees.
        const double price = midOf(m, now).value_or(p["entryPrice"].get<double>());
        orderJson["price"] = priceText(price, m.priceDecimals);
        // The event holds its own copy of the order, so it is replaced to carry the price just
        // added.
        e["orders"] = json::array({orderJson});
        e["trade"] = closeTrade(run, price, reason, closeMs ? closeMs : now);
        e["price"] = priceText(price, m.priceDecimals);
    }
    run.event(e, now);
    return done;
}

json LiveService::closeTrade(Run& run, double price, const std::string& reason,
                             std::int64_t closedAt) {
    // Needs an open position. A long of 2 from 100 to 110 with 0.09 of entry fees pays 0.099 on
    // exit: the gain is 20, the fees 0.189 and the net 19.811, which for a risk of 10 is an r of
    // about 1.98. Callers must put the returned trade in an event, since that is how save finds it
    // for the journal.
    auto& state = run.state;
    const auto p = state["position"];
    const double qty = std::stod(p["quantity"].get<std::string>());
    const double fees = p.value("fees", 0.0) + qty * price * kTakerFee;
    const double pnl = (price - p["entryPrice"].get<double>()) * sideSign(p) * qty;
    const double net = pnl - fees;
    const double risk = p.value("risk", 0.0);
    json trade = {{"entryId", p["entryId"]},   {"side", p["side"]},
                  {"openedAt", p["openedAt"]}, {"entryPrice", p["entryPrice"]},
                  {"size", qty},               {"stop", p["stop"]},
                  {"target", p["target"]},     {"closedAt", closedAt},
                  {"exitPrice", price},        {"exitReason", reason},
                  {"net", net},                {"fees", fees},
                  {"r", risk > 0 ? net / risk : 0.0},
                  {"riskPct", p["riskPct"]}};
    if (p.contains("referenceEntry")) trade["referenceEntry"] = p["referenceEntry"];
    if (p.contains("triggerLevel")) trade["triggerLevel"] = p["triggerLevel"];
    state["trades"].push_back(trade);
    // Both fees are in the net, and the position goes with the next step, so equityOf does not
    // take the entry fee twice.
    state["realized"] = state.value("realized", 0.0) + net;
    state["position"] = nullptr;
    count(state, "exits");
    return trade;
}

void LiveService::watchPrice(Run& run, std::int64_t now) {
    auto& state = run.state;
    const auto& m = *run.market;
    const auto mid = midOf(m, now);
    // Without a price nothing is tested; the next pass tries again.
    if (!mid) return;
    // An unknown entry: the account says whether it was executed.
    if (state.value("pending", false)) {
        const auto account = execution_.account(run.userId, run.accountKey());
        // Cleared whatever the account shows, so the question is settled once and new entries
        // become possible.
        state["pending"] = false;
        state["dirty"] = true;
        if (account.value("positions", json::array()).empty())
            run.event({{"kind", "note"}, {"text", "Ordre d'entrée relu : il n'a pas été passé."}}, now);
        else
            run.event({{"kind", "note"}, {"text", "Ordre d'entrée relu : exécuté, mais le direct ne le suit pas ; ferme-le depuis Connecteurs."}}, now);
    }
    if (state["position"].is_object()) {
        // A reference into the state: closeTrade nulls that position, so what is needed later is
        // read into locals before any exit.
        const auto& p = state["position"];
        const double dir = sideSign(p);
        const double stop = p["stop"].get<double>();
        // The sign serves both sides: a long with its stop at 95 is hit at 94.8 (-0.2 * 1), a
        // short with its stop at 105 is hit at 105.2 (0.2 * -1). Touching the level exactly
        // counts.
        const bool stopHit = (*mid - stop) * dir <= 0;
        const bool targetHit = p["target"].is_number() && (*mid - p["target"].get<double>()) * dir >= 0;
        const bool followed = p.value("followsTarget", false);
        if (stopHit || targetHit) {
            const auto closeMs =
                state["lastCloseMs"].is_number() ? state["lastCloseMs"].get<std::int64_t>() : now;
            // When both levels are reached at once, the stop takes precedence.
            if (targetHit && !stopHit && followed) {
                // A followed target is the run's own: it sends the exit.
                exitPosition(run, "target", closeMs, now);
            } else {
                // The stop and a fixed target rest on the account, which closes them at the mid
                // when it is read.
                const auto account = execution_.account(run.userId, run.accountKey());
                // An empty account means that the resting stop or target has done its work, and
                // the run records it. If the account still holds the position nothing is recorded,
                // and the next pass looks again.
                if (account.value("positions", json::array()).empty()) {
                    const std::string reason = stopHit ? "stop" : "target";
                    auto trade = closeTrade(run, *mid, reason, now);
                    run.event({{"kind", "close"}, {"closeMs", closeMs}, {"action", "exit"},
                               {"entryId", trade["entryId"]}, {"reason", reason},
                               {"trade", trade}, {"price", priceText(*mid, m.priceDecimals)}},
                              now);
                }
            }
            state["dirty"] = true;
        }
        // A run that holds a position does not look at armed entries.
        return;
    }
    // Armed entries: the first mid that reaches its level sends it, until the next close.
    auto armed = state["armed"];
    // Goes over a copy, because the armed list in the state is emptied inside the loop while the
    // entry is still in use.
    for (const auto& a : armed) {
        // Past its end an entry no longer fires, even if the close that would disarm it has not
        // been decided yet.
        if (now >= a["untilMs"].get<std::int64_t>()) continue;
        const double level = a["level"].get<double>();
        // Reaching the level exactly is enough: an entry above 100 fires at 100.
        const bool touched = a["direction"] == "above" ? *mid >= level : *mid <= level;
        if (!touched) continue;
        count(state, "touches");
        // Disarms every entry before the order goes out, so a touch leads to a single attempt,
        // even when enter skips it or the order is refused.
        state["armed"] = json::array();
        enter(run, a, a["closeMs"].get<std::int64_t>(), now, mid);
        state["dirty"] = true;
        break;
    }
}

// A position the run holds that its account no longer has was closed outside the run (by the
// kill switch: nothing else reaches a run's account): recorded at the mid it is found at.
void LiveService::closedOutside(Run& run, std::int64_t now) {
    auto& state = run.state;
    if (!state["position"].is_object()) return;
    const auto account = execution_.account(run.userId, run.accountKey());
    if (!account.value("positions", json::array()).empty()) return;
    const auto mid = midOf(*run.market, now);
    // Falls back to the entry price when there is no mid, as exitPosition does.
    const double price = mid.value_or(state["position"]["entryPrice"].get<double>());
    // The trade goes through closeTrade like any other exit, and save then adds it to the journal
    // from the event.
    auto trade = closeTrade(run, price, "fermée hors du direct", now);
    run.event({{"kind", "closed_outside"}, {"entryId", trade["entryId"]}, {"trade", trade},
               {"price", priceText(price, run.market->priceDecimals)}},
              now);
}

json LiveService::compare(const std::string& userId, const std::string& runId) {
    // Held for the whole backtest, so ticks wait until the comparison is done.
    std::lock_guard lock(mutex_);
    if (!ids::isLiveRunId(runId)) throw http::HttpError(404, kUnknownRun);
    const auto run = load(userId, runId);
    if (!run) throw http::HttpError(404, kUnknownRun);
    if (!run->market) throw http::HttpError(409, "Ce marché n'a plus de bougies dans le moteur.");
    const auto& state = run->state;
    // The same formula as in start: an hourly run started at 10:20 has 11:00 as its first close,
    // and the compared period begins at 10:00, when that candle opens.
    const auto first = closeBefore(run->startedMs.value_or(run->createdMs), run->len) + run->len;
    // Before any close has been decided the period is the first candle alone.
    const auto last = state["lastCloseMs"].is_number() ? state["lastCloseMs"].get<std::int64_t>() : first;
    // Decided closes: the candles that close in (first - len, last].
    const auto startMs = first;  // the first candle decided live opens at `first - len`
    const auto timeframe = run->rules.at("timeframe").get<std::string>();
    const auto warmup = bt::warmupMs(run->rules);
    const auto periodStart = startMs - run->len;
    // Loads the warm-up ahead of the period, aligned on a candle, so the indicators are ready when
    // the period begins.
    const auto from = (periodStart - warmup) / run->len * run->len;
    auto history = rules::runs::readHistory(*run->market, timeframe, run->len, from, periodStart,
                                            std::max(last, periodStart), {});
    bt::BacktestSettings settings;
    // The capital the run started with, not its present equity, so both sides start from the same
    // amount.
    settings.capital = run->capital();
    settings.startMs = periodStart;
    settings.endMs = std::max(last, periodStart);
    settings.priceDecimals = run->market->priceDecimals;
    const auto outcome = bt::backtest(run->rules, history.bars, history.funding, settings);
    return comparisonJson(*run->market, run->rules, state, outcome, periodStart, settings.endMs,
                          run->len);
}

}  // namespace tavro::live
