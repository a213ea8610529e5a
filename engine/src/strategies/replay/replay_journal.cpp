/*
 * Runs a finished backtest again from its recorded rules, request and period, and writes it as
 * JSON only when the new outcome agrees with the recorded one. The cheap refusals come first, then
 * the replay, then the comparison of digests and candle counts, and last the writing. The written
 * arrays drop the candles before the period, so trade indexes are moved to match them. What the
 * user can meet is thrown as an HttpError; a logic_error marks an engine fault.
 */
#include "strategies/replay/replay_journal.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/error.h"
#include "market/market_directory.h"
#include "rules/labels.h"
#include "rules/lines.h"
#include "rules/strategy_type.h"
#include "strategies/runs/run_digest.h"
#include "strategies/runs/run_records.h"

namespace tavro::rules::replay {
namespace {

using nlohmann::json;

// nlohmann keeps a NaN as a number in memory and turns it into null only in the text. Made null
// here, it also fails the `is_number` test with which the trade's explanation spots a missing
// value.
json finiteOrNull(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// Each entry's conditions as the lines say them, in the order of its `when`.
std::vector<std::string> conditionLines(const std::vector<std::string>& lines,
                                        const std::string& entryId) {
    std::vector<std::string> out;
    // The text after the id is part of the prefix, so that entry "E1" does not also pick up the
    // lines of "E10".
    const auto numeric = "Condition " + entryId + " : ";
    const auto judgement = "Condition " + entryId + ", jugement";
    for (const auto& line : lines)
        if (line.starts_with(numeric) || line.starts_with(judgement)) out.push_back(line);
    return out;
}

// The pointer leads into `rules` and lives no longer than it. Null when no entry has this id.
const json* findEntry(const json& rules, const std::string& id) {
    for (const auto& entry : rules.at("entries"))
        if (entry.value("id", std::string()) == id) return &entry;
    return nullptr;
}

json operandJson(const std::string& label, json value, const std::string& unit) {
    return {{"label", label}, {"value", std::move(value)}, {"unit", unit}};
}

json conditionsJson(const backtest::Trade& t, const json& entry,
                    const std::vector<std::string>& lines) {
    json out = json::array();
    const auto& when = entry.at("when");
    for (const auto& seen : t.conditions) {
        // `seen.when` is the condition's position in the entry's `when`, and also its position in
        // `lines`. This holds as long as each condition has one line, in the same order; a
        // position past the lines gives an empty rule text, not a read out of range.
        const auto& c = when.at(seen.when);
        const auto rule = seen.when < lines.size() ? lines[seen.when] : std::string();
        if (c.contains("judgment")) {
            // The engine records no verdict on a judgment: `holds` and both values are null, but
            // the keys stay the same as for a mechanical condition, so readers need only look at
            // `kind`.
            out.push_back({{"rule", rule},
                           {"kind", "judgment"},
                           {"holds", nullptr},
                           {"left", operandJson(c["judgment"].get<std::string>(), nullptr, "")},
                           {"right", operandJson("", nullptr, "")},
                           {"op", ""}});
            continue;
        }
        out.push_back({{"rule", rule},
                       {"kind", "mechanical"},
                       {"holds", seen.holds ? json(*seen.holds) : json(nullptr)},
                       {"left", operandJson(operandLabel(c["left"]), finiteOrNull(seen.left),
                                            operandUnit(c["left"], c["right"]))},
                       {"right", operandJson(operandLabel(c["right"]), finiteOrNull(seen.right),
                                             operandUnit(c["right"], c["left"]))},
                       {"op", c["op"].get<std::string>()}});
    }
    return out;
}

// The type stored with the version wins; without one it is worked out from the rules, and rules
// that give none count as systematic.
std::string typeOf(const ReplaySource& source) {
    if (!source.strategyType.empty()) return source.strategyType;
    const auto type = rules::strategyType(source.rules);
    return std::string(rules::toString(type.value_or(rules::StrategyType::systematic)));
}

// Never returns, which is what lets `buildJournal` use `*market` right after its null check.
[[noreturn]] void notIdentical(const std::string& path, const std::string& why) {
    throw http::HttpError(409, kNotIdentical, {{path, why}});
}

json nullableMs(const json& result, const char* key) {
    const auto found = result.find(key);
    return found == result.end() ? json(nullptr) : *found;
}

}  // namespace

json journalJson(const ReplaySource& source, const runs::RunBacktest& replayed) {
    const auto& o = replayed.outcome;
    const auto& bars = replayed.history.bars;
    const auto first = static_cast<std::int64_t>(o.firstIndex);
    const auto end = o.endIndex;
    // There is one drawdown value per candle of the period, counted from its start: with a period
    // from index 500 to 1500 (excluded), 1000 values are due and candle 500 reads value 0. A
    // shorter list would be read past its end below.
    if (o.drawdownPct.size() != end - o.firstIndex)
        throw std::logic_error("replay: the drawdown does not cover the period's candles");

    // Made arrays from the start: a default json is null, and would stay null if nothing were
    // pushed.
    json t = json::array(), open = json::array(), high = json::array(), low = json::array(),
         close = json::array(), drawdown = json::array();
    for (std::size_t i = o.firstIndex; i < end; ++i) {
        // The player searches candles by time: a time that does not rise is an engine fault.
        if (i > o.firstIndex && bars.t[i] <= bars.t[i - 1])
            throw std::logic_error("replay: candle times do not rise");
        t.push_back(bars.t[i]);
        open.push_back(bars.open[i]);
        high.push_back(bars.high[i]);
        low.push_back(bars.low[i]);
        close.push_back(bars.close[i]);
        drawdown.push_back(runs::figure(o.drawdownPct[i - o.firstIndex]));
    }

    const auto lines = rules::lines(source.rules);
    // From an index in the replay's bars to one in the journal's arrays: with `first` at 500,
    // candle 650 becomes 150. A negative index names no candle and is written as -1.
    const auto shift = [first](std::int64_t index) { return index < 0 ? -1 : index - first; };
    json trades = json::array();
    double cumR = 0;
    for (std::size_t k = 0; k < o.trades.size(); ++k) {
        const auto& trade = o.trades[k];
        const auto* entry = findEntry(source.rules, trade.entryId);
        if (!entry) throw std::logic_error("replay: a trade names an unknown entry");
        auto row = runs::tradeJson(trade);
        const double r = row["r"].get<double>();
        // The sum kept for the next trade is the one written in this row, so each row's `cumR`
        // follows from the row above and its own `r`.
        cumR = runs::figure(cumR + r);
        row["n"] = k + 1;
        // Judged on the net result: a trade that ends at exactly zero is not a win.
        row["win"] = row["net"].get<double>() > 0;
        row["cumR"] = cumR;
        row["signalIndex"] = shift(trade.signalIndex);
        row["entryIndex"] = shift(trade.entryIndex);
        row["exitIndex"] = shift(trade.exitIndex);
        row["conditions"] = conditionsJson(trade, *entry, conditionLines(lines, trade.entryId));
        row["targetAtEntry"] = trade.targetAtEntry ? json(*trade.targetAtEntry) : json(nullptr);
        // Only a target that follows a line gets a path, a list of [candle, value] pairs. For the
        // others it is null, and the explanation tells the two apart by testing for an array.
        const bool follows =
            entry->contains("target") && (*entry)["target"].value("kind", "") == "line";
        if (follows) {
            json path = json::array();
            for (const auto& [index, value] : trade.targetPath)
                path.push_back({shift(index), value});
            row["targetPath"] = std::move(path);
        } else {
            row["targetPath"] = nullptr;
        }
        trades.push_back(std::move(row));
    }

    const auto& run = source.run;
    const auto& result = run.result;
    const auto reports = runs::reportsJson(o);
    return {{"runId", run.id},
            {"strategyId", run.strategyId},
            {"version", run.version},
            {"name", source.rules.value("name", std::string())},
            {"market", source.rules.value("market", std::string())},
            {"timeframe", source.rules.value("timeframe", std::string())},
            {"intervalMs", bars.intervalMs},
            {"strategyType", typeOf(source)},
            {"judgmentsIgnored", o.judgmentsIgnored},
            {"startMs", result.value("startMs", std::int64_t{0})},
            {"endMs", result.value("endMs", std::int64_t{0})},
            {"capital", runs::figure(run.request.capital)},
            {"verificationFromMs", nullableMs(result, "verificationFromMs")},
            {"candles", {{"t", t}, {"o", open}, {"h", high}, {"l", low}, {"c", close}}},
            {"drawdownPct", drawdown},
            {"trades", trades},
            {"overall", reports["overall"]},
            {"construction", reports["construction"]},
            {"verification", reports["verification"]}};
}

// The order matters: the status and shape of the result are checked before the candle count is
// read from it. A run of exactly `kMaxReplayCandles` is accepted. A run that recorded no engine
// version passes here, and is left to the comparison of results in `buildJournal`.
void checkReplayable(const ReplaySource& source) {
    const auto& run = source.run;
    const auto& result = run.result;
    if (run.status != "done" || !result.is_object())
        throw http::HttpError(409, "Ce backtest n'est pas terminé : il se rejoue une fois fini.");
    const auto candles = result.value("candles", std::int64_t{0});
    if (candles > kMaxReplayCandles)
        throw http::HttpError(
            422, "Ce backtest compte " + std::to_string(candles) +
                     " bougies : le replay en rejoue " + std::to_string(kMaxReplayCandles) +
                     " au plus. Relance-le sur une période plus courte pour le rejouer.");
    if (source.engineVersion && *source.engineVersion != runs::kEngineVersion)
        notIdentical("engineVersion", "Il a été calculé par une autre version du moteur.");
}

json buildJournal(const ReplaySource& source) {
    checkReplayable(source);
    const auto& run = source.run;
    const auto& result = run.result;
    const auto candles = result.value("candles", std::int64_t{0});
    const auto coin = source.rules.value("market", std::string());
    const auto* market = market::findMarket(coin);
    if (!market)
        notIdentical("market", "Le marché « " + coin + " » n'a plus d'historique dans le moteur.");

    // The period comes from the recorded result, so the replay covers the very times the run
    // reported. A missing or null `verificationFromMs` leaves the period without a verification
    // part.
    runs::Period period;
    period.startMs = result.value("startMs", std::int64_t{0});
    period.endMs = result.value("endMs", std::int64_t{0});
    if (const auto v = result.find("verificationFromMs"); v != result.end() && v->is_number())
        period.verificationFromMs = v->get<std::int64_t>();
    const auto replayed = runs::runBacktest(source.rules, *market, run.request, period, true);

    // A run without a stored digest is compared through one computed from its recorded result.
    // Both sides must go through `resultDigest`, and the replay through `resultFiguresJson` first,
    // for equal outcomes to give equal digests.
    const auto expected = source.digest.value_or(runs::resultDigest(result));
    const auto found = runs::resultDigest(runs::resultFiguresJson(replayed.outcome));
    // The candle count is compared as well: a history that has gained or lost candles since is
    // refused even when the digests agree.
    if (found != expected || replayed.history.periodCandles != candles)
        notIdentical("result",
                     "Ses règles, rejouées, ne redonnent pas les mêmes chiffres ou les mêmes "
                     "trades.");
    return journalJson(source, replayed);
}

}  // namespace tavro::rules::replay
