/*
 * Builds the JSON of a run at two moments. When a backtest ends, `runResultJson` joins the
 * history's account, the figures of `resultFiguresJson` and a thinned equity curve, and
 * `reportsJson` gives the short form stored beside it. When a run is read back, `runSummaryJson`
 * and `runJson` wrap that stored JSON with the row's own columns, without computing it again.
 * Trade prices and instants are written unrounded.
 */
#include "strategies/runs/run_records.h"

#include <cmath>

namespace tavro::rules::runs {

// Rounded where the last digits mean nothing (money to the millionth of a dollar, percentages and
// R to 1e-6).
double figure(double x) {
    // Six decimals are kept: 12.34567891 becomes 12.345679.
    const double r = std::round(x * 1e6) / 1e6;
    // A tiny negative such as -0.0000001 rounds to -0.0, which compares equal to 0; returning 0.0
    // keeps the sign out of the JSON.
    return r == 0 ? 0.0 : r;
}

namespace {

using nlohmann::json;

// The qualified call matters: in this namespace a plain `figure(*x)` would find only this
// overload, wrap the number in an optional again and recurse without end.
json figure(const std::optional<double>& x) { return x ? json(runs::figure(*x)) : json(nullptr); }

// Funding has no candle interval, so its spans go without the key rather than with an empty text.
json spanJson(const SourceSpan& s, bool withInterval) {
    json out = {{"source", s.source}, {"fromMs", s.fromMs}, {"toMs", s.toMs}, {"count", s.count}};
    if (withInterval) out["interval"] = s.interval;
    return out;
}

// Thins the equity curve. The first and last points are written whatever the stride, and so is the
// one at `keep`, the verification's start, if a point falls exactly there: the curve keeps its
// ends and the place where its two parts meet.
json equityJson(const std::vector<std::pair<std::int64_t, double>>& points,
                std::optional<std::int64_t> keep) {
    json out = json::array();
    const auto n = points.size();
    // Rounded up, so that the stride alone selects no more than `kEquityPoints`: 4500 points give
    // (4500 + 1999) / 2000 = 3, hence 1500 points, to which the last one, at index 4499, is added.
    const auto stride = n <= kEquityPoints ? 1 : (n + kEquityPoints - 1) / kEquityPoints;
    for (std::size_t i = 0; i < n; ++i) {
        const bool edge = i == 0 || i + 1 == n || (keep && points[i].first == *keep);
        if (edge || i % stride == 0) out.push_back({points[i].first, figure(points[i].second)});
    }
    return out;
}

}  // namespace

json reportJson(const backtest::Report& r) {
    return {{"startMs", r.startMs},
            {"endMs", r.endMs},
            {"trades", r.trades},
            {"wins", r.wins},
            {"losses", r.losses},
            {"winRatePct", figure(r.winRatePct)},
            {"averageWinPct", figure(r.averageWinPct)},
            {"averageLossPct", figure(r.averageLossPct)},
            {"averageWinR", figure(r.averageWinR)},
            {"averageLossR", figure(r.averageLossR)},
            {"expectancyR", figure(r.expectancyR)},
            {"totalR", figure(r.totalR)},
            {"net", figure(r.net)},
            {"returnPct", figure(r.returnPct)},
            {"maxDrawdownPct", figure(r.maxDrawdownPct)},
            {"fees", figure(r.fees)},
            {"funding", figure(r.funding)},
            {"averageRiskPct", figure(r.averageRiskPct)},
            {"minRiskPct", figure(r.minRiskPct)},
            {"maxRiskPct", figure(r.maxRiskPct)}};
}

json tradeJson(const backtest::Trade& t) {
    return {{"entryId", t.entryId},
            {"side", backtest::sideText(t.side)},
            {"openedAt", t.openedAt},
            {"entryPrice", t.entryPrice},
            {"stop", t.stop},
            {"target", t.target ? json(*t.target) : json(nullptr)},
            {"closedAt", t.closedAt},
            {"exitPrice", t.exitPrice},
            {"exitReason", backtest::exitReasonText(t.exitReason)},
            {"net", figure(t.net)},
            {"fees", figure(t.fees)},
            {"funding", figure(t.funding)},
            {"r", figure(t.r)},
            {"returnPct", figure(t.returnPct)},
            {"riskPct", figure(t.riskPct)},
            {"capped", t.capped}};
}

json reportsJson(const backtest::BacktestOutcome& o) {
    return {{"overall", reportJson(o.overall)},
            {"construction", o.construction ? reportJson(*o.construction) : json(nullptr)},
            {"verification", o.verification ? reportJson(*o.verification) : json(nullptr)}};
}

// The list stops at `kTradesKept` but `tradeCount` gives them all: 1500 trades give 1000 entries
// and a count of 1500. `resultDigest` reads these same keys from the result, so a change to the
// rounding or to the limit can change the digest.
json resultFiguresJson(const backtest::BacktestOutcome& o) {
    json trades = json::array();
    for (std::size_t i = 0; i < o.trades.size() && i < kTradesKept; ++i)
        trades.push_back(tradeJson(o.trades[i]));
    auto out = reportsJson(o);
    out["tradeCount"] = o.trades.size();
    out["trades"] = std::move(trades);
    return out;
}

// `history` and `outcome` must be set: both are dereferenced at once, and they are null by
// default.
json runResultJson(const RunResult& r) {
    const auto& h = *r.history;
    const auto& o = *r.outcome;
    json sources = json::array(), fundingSources = json::array(), overlap = json::array(),
         holes = json::array();
    for (const auto& s : h.sources) sources.push_back(spanJson(s, true));
    for (const auto& s : h.fundingSources) fundingSources.push_back(spanJson(s, false));
    for (const auto& v : h.overlap)
        overlap.push_back({{"interval", v.interval},
                           {"candles", v.candles},
                           {"medianGapPct", figure(v.medianGapPct)}});
    for (const auto& hole : h.holes)
        holes.push_back({{"fromMs", hole.fromMs}, {"toMs", hole.toMs}, {"candles", hole.candles}});
    json skipped = json::object();
    for (const auto& [reason, count] : o.skipped) skipped[reason] = count;
    auto figures = resultFiguresJson(o);
    return {
        {"startMs", r.startMs},
        {"endMs", r.endMs},
        {"candles", h.periodCandles},
        {"timings",
         {{"fillMs", r.timings.fillMs},
          {"readMs", r.timings.readMs},
          {"replayMs", r.timings.replayMs}}},
        {"sources", sources},
        {"overlap", overlap},
        {"fundingSources", fundingSources},
        {"notes", r.notes},
        {"holes", holes},
        {"missingCandles", h.missingCandles},
        {"skipped", skipped},
        {"strategyType", r.strategyType ? json(*r.strategyType) : json(nullptr)},
        {"judgmentsIgnored", o.judgmentsIgnored},
        {"capital", figure(r.capital)},
        {"verificationFromMs", r.verificationFromMs ? json(*r.verificationFromMs) : json(nullptr)},
        {"overall", figures["overall"]},
        {"construction", figures["construction"]},
        {"verification", figures["verification"]},
        {"tradeCount", figures["tradeCount"]},
        {"trades", figures["trades"]},
        {"equity", equityJson(o.equity, r.verificationFromMs)}};
}

json runSummaryJson(const RunRecord& run) {
    json out = {{"runId", run.id},
                {"version", run.version},
                {"createdAt", run.createdAt},
                {"finishedAt", run.finishedAt ? json(*run.finishedAt) : json(nullptr)},
                {"status", run.status},
                {"error", run.error},
                {"request",
                 {{"years", run.request.years},
                  {"capital", run.request.capital},
                  {"verificationPct", run.request.verificationPct}}},
                {"overall", nullptr},
                {"construction", nullptr},
                {"verification", nullptr}};
    // The reports are null until `finishRun` stores them, so a running or failed run keeps the
    // three nulls set above.
    if (run.reports.is_object())
        for (const char* key : {"overall", "construction", "verification"})
            out[key] = run.reports.value(key, json(nullptr));
    // Before the first progress is saved, and again after `takeUp` or `releaseRun`, the phase is
    // null and the waiting text stands in for it.
    if (run.status == "running")
        out["progress"] = {{"phase", run.phase.value_or("En attente")},
                           {"share", run.share ? json(*run.share) : json(nullptr)},
                           {"kept", run.kept}};
    return out;
}

// Expects a record from `readRun`: `row`, which `listRuns` uses alone, loads neither the result
// nor the description.
json runJson(const RunRecord& run) {
    auto out = runSummaryJson(run);
    out["description"] = run.description;
    out["result"] = run.result.is_object() ? run.result : json(nullptr);
    // Replaces the summary's reports with those of the whole result, so that the two cannot differ
    // within one answer.
    for (const char* key : {"overall", "construction", "verification"})
        out[key] = run.result.is_object() ? run.result.value(key, json(nullptr)) : json(nullptr);
    return out;
}

}  // namespace tavro::rules::runs
