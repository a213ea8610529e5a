#include "rules/evaluator.h"

#include <cmath>
#include <stdexcept>

#include "rules/canonical.h"
#include "rules/intervals.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

int param(const json& operand, const char* key) { return operand.at(key).get<int>(); }

// A candle field, or an indicator's price source, by name.
const Series& column(const Candles& c, const std::string& field) {
    if (field == "open") return c.open;
    if (field == "high") return c.high;
    if (field == "low") return c.low;
    if (field == "volume") return c.volume;
    return c.close;
}

Series compute(const Candles& c, const json& o) {
    const auto name = o.at("indicator").get<std::string>();
    if (name == "sma" || name == "ema") {
        const Series& in = column(c, o.value("source", std::string("close")));
        return name == "sma" ? sma(in, param(o, "period")) : ema(in, param(o, "period"));
    }
    if (name == "rsi") return rsi(c.close, param(o, "period"));
    if (name == "macd") {
        auto m = macd(c.close, param(o, "fast"), param(o, "slow"), param(o, "signal"));
        const auto line = o.at("line").get<std::string>();
        return line == "signal" ? m.signal : line == "histogram" ? m.histogram : m.macd;
    }
    if (name == "bollinger" || name == "donchian") {
        auto b = name == "bollinger"
                     ? bollinger(c.close, param(o, "period"), o.at("stdDev").get<double>())
                     : donchian(c.high, c.low, param(o, "period"));
        const auto band = o.at("band").get<std::string>();
        return band == "upper" ? b.upper : band == "lower" ? b.lower : b.middle;
    }
    if (name == "atr") return atr(c.high, c.low, c.close, param(o, "period"));
    if (name == "volume_sma") return sma(c.volume, param(o, "period"));
    return change(c.close, param(o, "period"));
}

}  // namespace

RuleEvaluator::RuleEvaluator(std::string timeframe, CandlesByInterval candles)
    : timeframe_(std::move(timeframe)), candles_(std::move(candles)) {
    if (!candles_.count(timeframe_))
        throw std::invalid_argument("rules: no candles for the strategy's timeframe");
}

const Series& RuleEvaluator::series(const std::string& interval, const json& operand) {
    const auto candles = candles_.find(interval);
    if (candles == candles_.end()) throw std::invalid_argument("rules: no candles for " + interval);
    // A candle field is read in place; only indicators are computed, once each.
    if (operand.contains("candle"))
        return column(candles->second.get(), operand["candle"].get<std::string>());
    json core = operand;
    core.erase("ago");
    core.erase("times");
    core.erase("timeframe");
    const auto key = interval + "|" + canonicalJson(core);
    if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    return cache_.emplace(key, compute(candles->second.get(), core)).first->second;
}

const std::vector<std::int64_t>& RuleEvaluator::closedIndexes(const std::string& interval) {
    auto& closed = closed_[interval];
    if (closed.empty()) {
        const auto& b = base();
        const Candles& other = candles_.at(interval);
        const auto baseMs = *intervalMs(timeframe_), otherMs = *intervalMs(interval);
        closed.assign(b.t.size(), -1);
        std::int64_t j = -1;
        for (std::size_t i = 0; i < b.t.size(); ++i) {
            const auto decidedAt = b.t[i] + baseMs;
            while (j + 1 < static_cast<std::int64_t>(other.t.size()) &&
                   other.t[static_cast<std::size_t>(j + 1)] + otherMs <= decidedAt)
                ++j;
            closed[i] = j;
        }
    }
    return closed;
}

RuleEvaluator::Operand RuleEvaluator::prepare(const json& operand) {
    Operand o;
    if (operand.is_number()) {
        o.constant = operand.get<double>();
        return o;
    }
    const auto interval = operand.value("timeframe", timeframe_);
    o.series = &series(interval, operand);
    if (interval != timeframe_) o.closed = &closedIndexes(interval);
    o.ago = static_cast<std::size_t>(operand.value("ago", 0));
    o.times = operand.value("times", 1.0);
    return o;
}

RuleEvaluator::Condition RuleEvaluator::prepareCondition(const json& condition) {
    if (condition.contains("judgment")) return {true, "", {}, {}};
    return {false, condition.at("op").get<std::string>(), prepare(condition.at("left")),
            prepare(condition.at("right"))};
}

std::optional<double> RuleEvaluator::value(const Operand& o, std::size_t index) const {
    if (o.constant) return o.constant;
    std::int64_t at = o.closed ? (*o.closed)[index] : static_cast<std::int64_t>(index);
    at -= static_cast<std::int64_t>(o.ago);
    if (at < 0) return std::nullopt;
    const double v = (*o.series)[static_cast<std::size_t>(at)];
    if (std::isnan(v)) return std::nullopt;
    return v * o.times;
}

std::optional<bool> RuleEvaluator::holds(const Condition& c, std::size_t index) const {
    if (c.judgment) return std::nullopt;
    const auto left = value(c.left, index), right = value(c.right, index);
    if (!left || !right) return std::nullopt;
    if (c.op == ">") return *left > *right;
    if (c.op == ">=") return *left >= *right;
    if (c.op == "<") return *left < *right;
    if (c.op == "<=") return *left <= *right;
    if (index == 0) return std::nullopt;
    const auto before = value(c.left, index - 1), beforeRight = value(c.right, index - 1);
    if (!before || !beforeRight) return std::nullopt;
    if (c.op == "crosses_above") return *before <= *beforeRight && *left > *right;
    return *before >= *beforeRight && *left < *right;  // crosses_below
}

}  // namespace tavro::rules
