/*
 * Builds the JSON that describes a live run: its full record, a short summary, and its comparison
 * with a backtest of the same period. The run's saved state supplies the trades, the curve and the
 * timing samples; closed trades are converted to the backtester's own type so that both sides get
 * the same report. Money figures start from the capital, add the realized result, then add the
 * open position when a current price is known. Nothing here writes back to the state.
 */
#include "strategies/live/live_records.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "live_service.h"
#include "strategies/runs/run_records.h"

namespace tavro::live {

using nlohmann::json;
namespace bt = rules::backtest;

namespace {

// Interpolates between the two nearest ranks. For 10, 20, 40 and q 0.9, the position is 1.8, so
// the result is 20 + (40 - 20) * 0.8 = 36. The list must not be empty, as size() - 1 would wrap
// around; callers return null first. It is taken by value because it gets sorted.
double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double pos = q * double(v.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(pos));
    // At q 1 the position is already the last index, and the cap keeps hi inside the list.
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

// Anything that is not an array gives an empty list and entries that are not numbers are skipped,
// so statistics cover usable samples only.
std::vector<double> numbers(const json& samples) {
    std::vector<double> v;
    if (samples.is_array())
        for (const auto& x : samples)
            if (x.is_number()) v.push_back(x.get<double>());
    return v;
}

// The closed trades as the backtester's report reads them.
bt::Report reportOf(const json& trades, double capital, std::int64_t fromMs, std::int64_t toMs,
                    double maxDrawdownPct) {
    std::vector<bt::Trade> list;
    // Equity compounds from trade to trade, so the trades must come in the order they closed. From
    // 1000, two wins of 50 return 5 percent, then 50 / 1050, about 4.76 percent.
    double equity = capital;
    for (const auto& t : trades) {
        bt::Trade x;
        x.openedAt = t["openedAt"].get<std::int64_t>();
        x.closedAt = t["closedAt"].get<std::int64_t>();
        x.net = t["net"].get<double>();
        x.fees = t["fees"].get<double>();
        x.r = t["r"].get<double>();
        x.riskPct = t.value("riskPct", 0.0);
        x.equityBefore = equity;
        x.returnPct = equity != 0 ? x.net / equity * 100 : 0;
        equity += x.net;
        list.push_back(x);
    }
    return bt::makeReport(list, fromMs, toMs + 1, capital, maxDrawdownPct);
}

// Largest fall from a running peak, in percent. Values 1000, 1200, 900, 1100 give (1200 - 900) /
// 1200, so 25. The starting peak lies below any real value, which makes the first point the first
// peak; an empty curve gives 0.
double drawdownOf(const json& curve) {
    double peak = -1e300, worst = 0;
    for (const auto& p : curve) {
        const double v = p[1].get<double>();
        peak = std::max(peak, v);
        if (peak > 0) worst = std::max(worst, (peak - v) / peak * 100);
    }
    return worst;
}

// A positive gap is a cost, so the worst is the maximum and the best the minimum. Samples -2, 1
// and 4 give a mean and median of 1, a worst of 4 and an adverse share of 2/3. A gap of exactly 0
// is not counted as adverse.
json gapJson(const json& samples) {
    const auto v = numbers(samples);
    if (v.empty()) return nullptr;
    double sum = 0;
    int adverse = 0;
    for (double x : v) {
        sum += x;
        if (x > 0) ++adverse;
    }
    return {{"count", v.size()},
            {"meanBps", sum / double(v.size())},
            {"medianBps", quantile(v, 0.5)},
            {"worstBps", *std::max_element(v.begin(), v.end())},
            {"bestBps", *std::min_element(v.begin(), v.end())},
            {"adverseShare", double(adverse) / double(v.size())}};
}

// A group keeps its key even without usable samples, with null as its value, so a reader can tell
// an unmeasured step from an unknown one.
json latencies(const json& group) {
    json out = json::object();
    if (group.is_object())
        for (const auto& [k, samples] : group.items()) out[k] = latencyJson(samples);
    return out;
}

}  // namespace

// Null rather than zeros when nothing was measured, since a latency of 0 would read as a real
// figure.
json latencyJson(const json& samples) {
    const auto v = numbers(samples);
    if (v.empty()) return nullptr;
    return {{"count", v.size()},
            {"median", quantile(v, 0.5)},
            {"p90", quantile(v, 0.9)},
            {"min", *std::min_element(v.begin(), v.end())},
            {"max", *std::max_element(v.begin(), v.end())}};
}

// The state is read through a const reference, so the keys taken with [] must exist in it:
// position, curve, trades, latency, touchLatency, gaps, counts, lastCloseMs and, while running,
// nextCloseMs. Those read with value() or tested with contains() may be missing.
json liveRunJson(const LiveRunView& r) {
    const auto& s = r.state;
    const double capital = std::stod(r.capital);
    double equity = capital + s.value("realized", 0.0);
    json position = nullptr;
    if (s["position"].is_object()) {
        // A copy, so the mark price and unrealized result added below stay out of the saved state.
        position = s["position"];
        if (r.mark) {
            const double qty = std::stod(position["quantity"].get<std::string>());
            const double dir = position["side"] == "short" ? -1.0 : 1.0;
            // The position's fees come off the price move. A short of 0.5 from 2000, marked at
            // 1900 with fees of 1, gives (1900 - 2000) * -1 * 0.5 - 1 = 49. Without a mark, the
            // position adds nothing to equity and the unrealized figure is 0.
            const double pnl = (*r.mark - position["entryPrice"].get<double>()) * dir * qty -
                               position.value("fees", 0.0);
            position["markPrice"] = *r.mark;
            position["unrealizedPnl"] = pnl;
            equity += pnl;
        }
    }
    const auto& curve = s["curve"];
    // The report runs from the start, or the creation if the run never started, to the stop, or
    // now if it has not stopped. It covers closed trades, whereas equity and returnPct also
    // include the open position, so the two can differ while one is held.
    json figures = {
        {"report", rules::runs::reportJson(reportOf(s["trades"], capital, r.startedMs.value_or(r.createdMs),
                                             r.stoppedMs.value_or(r.nowMs), drawdownOf(curve)))},
        {"capital", capital},
        {"equity", equity},
        {"returnPct", (equity - capital) / capital * 100},
        {"unrealizedPnl", position.is_object() ? position.value("unrealizedPnl", 0.0) : 0.0},
        {"latency", latencies(s["latency"])},
        {"touchLatency", latencies(s["touchLatency"])},
        {"priceGap", gapJson(s["gaps"])},
        {"slippageBps", 0},
        {"skipped", s.value("skipped", json::object())}};
    json stop = nullptr;
    // A reason can be recorded before the run has ended; it is shown only once the status is
    // stopped. Until then stopAsked carries the request.
    if (r.stopKind && r.status == "stopped")
        stop = {{"kind", *r.stopKind}, {"message", r.stopMessage.value_or("")}};
    json description = s.value("lines", json::array());
    json out = {{"id", r.id},
                {"strategyId", r.strategyId},
                {"version", r.version},
                {"fingerprint", r.fingerprint},
                {"name", s.value("name", r.rules.value("name", std::string()))},
                {"market", r.rules.value("market", std::string())},
                {"timeframe", r.rules.value("timeframe", std::string())},
                {"status", r.status},
                {"capital", r.capital},
                {"settings", {{"capital", r.capital}, {"account", r.account}}},
                {"account", r.account},
                {"accountLabel", r.account == kSimulatorAccount ? kSimulatorLabel : r.account},
                {"createdMs", r.createdMs},
                {"startedMs", r.startedMs ? json(*r.startedMs) : json(nullptr)},
                {"stoppedMs", r.stoppedMs ? json(*r.stoppedMs) : json(nullptr)},
                {"stop", stop},
                {"stopAsked", r.stopAsked},
                {"nextCloseMs", r.status == "running" ? s["nextCloseMs"] : json(nullptr)},
                {"lastCloseMs", s["lastCloseMs"]},
                {"counts", s["counts"]},
                {"figures", figures},
                {"position", position},
                {"pending", s.value("pending", false)},
                {"waiting", s.contains("waiting") ? s["waiting"] : json(nullptr)},
                {"armed", s.value("armed", json::array())},
                {"trades", s["trades"]},
                {"events", r.events},
                {"curve", curve},
                {"description", description},
                {"notes",
                 json::array({"Le compte fictif ne paie pas de funding : le backtest en compte un à chaque heure.",
                              "Les prix du direct sont le milieu du carnet simulé, lu à la minute : un niveau touché seulement au cœur d'une minute n'y est pas vu."})}};
    return out;
}

// Keeps the header fields and figures and drops the long parts such as trades, events and curve. A
// missing key becomes null, so summaries have the same shape whatever run they come from.
json summaryOf(const json& run) {
    json out = json::object();
    for (const char* k : {"id", "strategyId", "version", "name", "market", "timeframe", "status",
                          "createdMs", "startedMs", "stoppedMs", "stop", "capital", "account",
                          "accountLabel", "settings", "counts", "figures"})
        out[k] = run.contains(k) ? run[k] : json(nullptr);
    return out;
}

// Matches live and backtest trades on opening time and entry id, then sorts them into pairs, live
// only and backtest only. Prices play no part in the matching: a pair may have filled at different
// levels, and the gap is reported instead.
json comparisonJson(const market::MarketSpec& market, const json& strategyRules, const json& state,
                    const bt::BacktestOutcome& backtest, std::int64_t fromMs, std::int64_t toMs,
                    std::int64_t intervalMs) {
    (void)strategyRules;
    (void)market;
    struct Side {
        std::optional<json> live;
        std::optional<json> back;
        bool open = false;
    };
    // The ordered map makes the three lists come out by opening time, then entry id. The key must
    // be exact on both sides: a trade opened one millisecond apart lands in two slots and counts
    // as two differences.
    std::map<std::pair<std::int64_t, std::string>, Side> by;
    for (const auto& t : state["trades"])
        by[{t["openedAt"].get<std::int64_t>(), t["entryId"].get<std::string>()}].live = t;
    if (state["position"].is_object()) {
        const auto& p = state["position"];
        auto& slot = by[{p["openedAt"].get<std::int64_t>(), p["entryId"].get<std::string>()}];
        // An open position has no exit yet, so only its price and side are kept, and open tells
        // the output below to leave out or flag the live outcome.
        slot.live = json{{"entryPrice", p["entryPrice"]}, {"side", p["side"]}};
        slot.open = true;
    }
    for (const auto& t : backtest.trades) {
        if (t.exitReason == bt::ExitReason::end) continue;  // still open at the period's end
        by[{t.openedAt, t.entryId}].back =
            json{{"entryPrice", t.entryPrice}, {"exitPrice", t.exitPrice},
                 {"exitReason", bt::exitReasonText(t.exitReason)}, {"r", t.r},
                 {"side", bt::sideText(t.side)}};
    }
    json pairs = json::array(), onlyLive = json::array(), onlyBacktest = json::array();
    int backTrades = 0;
    for (const auto& [key, slot] : by) {
        const auto outcome = [](const json& t) {
            // A record without an exit falls back to its entry price, the reason "open" and 0 R.
            return json{{"entryPrice", t["entryPrice"]}, {"exitPrice", t.value("exitPrice", t["entryPrice"])},
                        {"exitReason", t.value("exitReason", std::string("open"))},
                        {"r", t.value("r", 0.0)}};
        };
        if (slot.back) ++backTrades;
        if (slot.live && slot.back) {
            const double live = (*slot.live)["entryPrice"].get<double>();
            const double back = (*slot.back)["entryPrice"].get<double>();
            const bool onTouch = slot.live->contains("triggerLevel");
            // Gaps are in basis points of the backtest price: 100.5 live against 100 gives 50. The
            // sign follows the price, not the side, so a positive gap is a dearer buy for a long
            // but a better sale for a short.
            json pair = {{"openedAt", key.first}, {"entryId", key.second},
                         {"side", (*slot.back)["side"]}, {"backtest", outcome(*slot.back)},
                         {"nextOpen", back}, {"onTouch", onTouch},
                         {"entryGapBps", (live - back) / back * 1e4}, {"openGapBps", (live - back) / back * 1e4}};
            if (!slot.open) pair["live"] = outcome(*slot.live);
            pairs.push_back(pair);
        } else if (slot.live) {
            json o = {{"openedAt", key.first}, {"entryId", key.second}, {"open", slot.open}};
            if (!slot.open) o["live"] = outcome(*slot.live);
            onlyLive.push_back(o);
        } else if (slot.back) {
            onlyBacktest.push_back({{"openedAt", key.first}, {"entryId", key.second},
                                    {"side", (*slot.back)["side"]}, {"backtest", outcome(*slot.back)}});
        }
    }
    // Whole candles in the period: three hours at a one-hour interval give 3. A period that ends
    // before it starts, or an interval of 0, gives 0 instead of a negative count or a division by
    // zero.
    const auto closes = intervalMs > 0 ? std::max<std::int64_t>(0, (toMs - fromMs) / intervalMs) : 0;
    const auto differences = static_cast<std::int64_t>(onlyLive.size() + onlyBacktest.size());
    json skipped = json::object();
    for (const auto& [reason, n] : backtest.skipped) skipped[reason] = n;
    // Only unmatched trades make a run differ; with pairs alone, identical is true whatever their
    // price gaps. With 3 closes and one live-only trade, same is 2, and it is floored at 0 because
    // several entries can differ on one close. liveTrades counts closed trades, without the open
    // position.
    return {{"fromMs", fromMs},
            {"toMs", toMs},
            {"closes", closes},
            {"identical", differences == 0},
            {"same", std::max<std::int64_t>(0, closes - differences)},
            {"pairs", pairs},
            {"onlyLive", onlyLive},
            {"onlyBacktest", onlyBacktest},
            {"backtest", {{"trades", backTrades}, {"report", rules::runs::reportJson(backtest.overall)}, {"skipped", skipped}}},
            {"liveTrades", state["trades"].size()},
            {"notes", json::array({"Le backtest rejoue les mêmes bougies avec le même code ; ses entrées se font à l'ouverture suivante ou au niveau, celles du direct au milieu du carnet."})}};
}

}  // namespace tavro::live
