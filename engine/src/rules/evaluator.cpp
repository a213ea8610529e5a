#include "rules/evaluator.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <variant>

#include "rules/canonical.h"
#include "rules/intervals.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

int param(const json& operand, const char* key) { return operand.at(key).get<int>(); }

// The volume, which a history read for rules that do not read it leaves out.
const Series& volumeOf(const Candles& c) {
    if (c.volume.size() != c.t.size())
        throw std::logic_error("rules: the candles were read without their volume");
    return c.volume;
}

// A candle field, or an indicator's price source, by name.
const Series& column(const Candles& c, const std::string& field) {
    if (field == "open") return c.open;
    if (field == "high") return c.high;
    if (field == "low") return c.low;
    if (field == "volume") return volumeOf(c);
    return c.close;
}

RuleEvaluator::Op opFrom(const std::string& op) {
    using Op = RuleEvaluator::Op;
    if (op == ">") return Op::greater;
    if (op == ">=") return Op::greaterOrEqual;
    if (op == "<") return Op::less;
    if (op == "<=") return Op::lessOrEqual;
    if (op == "crosses_above") return Op::crossesAbove;
    if (op == "crosses_below") return Op::crossesBelow;
    throw std::invalid_argument("rules: unknown operator " + op);
}

// Indicator buffers the engine keeps between evaluators: a backtest's series are as long as its
// candles, and fresh memory of that size costs a page fault every few kilobytes. One store for
// every thread, so that runs on different workers reuse the same memory instead of each keeping
// its own beside the next run's.
class KeptBuffers {
  public:
    Series take(std::size_t n) {
        Series out;
        {
            const std::lock_guard lock(mutex_);
            out = takeKept(n);
        }
        out.resize(n);
        return out;
    }
    void give(Series&& s) {
        const auto size = s.capacity() * sizeof(double);
        const std::lock_guard lock(mutex_);
        if (size == 0 || bytes_ + size > kMaxBytes) return;
        bytes_ += size;
        kept_.push_back(std::move(s));
    }

  private:
    // The smallest kept buffer that holds `n` values, or none.
    Series takeKept(std::size_t n) {
        std::size_t best = kept_.size();
        for (std::size_t k = 0; k < kept_.size(); ++k)
            if (kept_[k].capacity() >= n &&
                (best == kept_.size() || kept_[k].capacity() < kept_[best].capacity()))
                best = k;
        Series out;
        if (best < kept_.size()) {
            out = std::move(kept_[best]);
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
            bytes_ -= out.capacity() * sizeof(double);
        }
        return out;
    }

    // A few indicators of five years of minutes: an engine at rest keeps little, and workers
    // repeating large runs still skip most page faults.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
    std::mutex mutex_;
    std::vector<Series> kept_;
    std::size_t bytes_ = 0;
};

KeptBuffers& keptBuffers() {
    static KeptBuffers buffers;
    return buffers;
}

json withKey(json core, const char* key, const char* value) {
    core[key] = value;
    return core;
}

}  // namespace

RuleEvaluator::RuleEvaluator(std::string timeframe, CandlesByInterval candles)
    : timeframe_(std::move(timeframe)), candles_(std::move(candles)) {
    if (!candles_.count(timeframe_))
        throw std::invalid_argument("rules: no candles for the strategy's timeframe");
}

RuleEvaluator::~RuleEvaluator() {
    for (auto& s : computed_) keptBuffers().give(std::move(s));
}

const Series& RuleEvaluator::keep(std::string key, Series values) {
    const auto& kept = computed_.emplace_back(std::move(values));
    cache_.emplace(std::move(key), &kept);
    return kept;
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
    return computed(interval, candles->second.get(), core);
}

// An indicator's series, computed the first time it is asked for; the lines and bands that come
// out of one computation (MACD's, Bollinger's, Donchian's) are kept together.
const Series& RuleEvaluator::computed(const std::string& interval, const Candles& c,
                                      const json& o) {
    const auto key = [&](const json& core) { return interval + "|" + canonicalJson(core); };
    const auto own = key(o);
    if (auto found = cache_.find(own); found != cache_.end()) return *found->second;
    const auto n = c.t.size();
    auto fresh = [&] { return keptBuffers().take(n); };
    const auto name = o.at("indicator").get<std::string>();
    if (name == "ema") {
        auto out = fresh();
        ema(column(c, o.value("source", std::string("close"))), param(o, "period"), out);
        return keep(own, std::move(out));
    }
    if (name == "sma" || name == "volume_sma" || name == "rsi" || name == "atr") {
        // Filled by `settle`, in the pass over these candles.
        auto out = fresh();
        auto& pass = pending_[&c];
        pass.size = n;
        const int period = param(o, "period");
        if (name == "sma")
            pass.sma.emplace_back(column(c, o.value("source", std::string("close"))), period, out);
        else if (name == "volume_sma")
            pass.sma.emplace_back(volumeOf(c), period, out);
        else if (name == "rsi")
            pass.rsi.emplace_back(c.close, period, out);
        else
            pass.atr.emplace_back(c.high, c.low, c.close, period, out);
        return keep(own, std::move(out));
    }
    if (name == "change") {
        auto out = fresh();
        change(c.close, param(o, "period"), out);
        return keep(own, std::move(out));
    }
    if (name == "macd") {
        auto line = fresh(), signal = fresh(), histogram = fresh(), scratch = fresh();
        macd(c.close, param(o, "fast"), param(o, "slow"), param(o, "signal"), line, signal,
             histogram, scratch);
        keptBuffers().give(std::move(scratch));
        keep(key(withKey(o, "line", "macd")), std::move(line));
        keep(key(withKey(o, "line", "signal")), std::move(signal));
        keep(key(withKey(o, "line", "histogram")), std::move(histogram));
        return *cache_.at(own);
    }
    if (name == "bollinger") {
        // The middle band is the simple average, shared with an SMA of the same period; the outer
        // bands asked for come together from one pass in `settle`.
        const json average = {{"indicator", "sma"}, {"period", o.at("period")}};
        const Series& middle = computed(interval, c, average);
        const auto band = o.at("band").get<std::string>();
        if (band == "middle") {
            cache_.emplace(own, &middle);
            return middle;
        }
        const int period = param(o, "period");
        const double stdDev = o.at("stdDev").get<double>();
        auto& pass = pending_[&c];
        pass.size = n;
        auto job = std::find_if(pass.bollinger.begin(), pass.bollinger.end(), [&](const auto& j) {
            return j.period == period && j.stdDev == stdDev;
        });
        if (job == pass.bollinger.end())
            job = pass.bollinger.insert(pass.bollinger.end(),
                                        BollingerBands{period, stdDev, &middle, {}, {}});
        auto out = fresh();
        (band == "upper" ? job->upper : job->lower) = Out(out);
        return keep(own, std::move(out));
    }
    // donchian
    const int period = param(o, "period");
    const auto band = o.at("band").get<std::string>();
    auto& pass = pending_[&c];
    pass.size = n;
    auto job = std::find_if(pass.donchian.begin(), pass.donchian.end(),
                            [&](const auto& j) { return j.period == period; });
    if (job == pass.donchian.end())
        job = pass.donchian.insert(pass.donchian.end(), Channel{period, {}, {}, {}});
    auto out = fresh();
    (band == "upper" ? job->upper : band == "lower" ? job->lower : job->middle) = Out(out);
    return keep(own, std::move(out));
}

// Every waiting smoothing over the same candles goes forward together, candle by candle; then the
// bands around them and the channels.
void RuleEvaluator::settle() {
    for (auto& [candles, pass] : pending_) settle(*candles, pass);
    pending_.clear();
}

void RuleEvaluator::settle(const Candles& c, Pass& pass) {
    // Two at a time, in spans small enough to stay in cache while each pair reads them.
    using Smoothing = std::variant<RunningSma*, RunningRsi*, RunningAtr*>;
    std::vector<Smoothing> all;
    for (auto& r : pass.sma) all.emplace_back(&r);
    for (auto& r : pass.rsi) all.emplace_back(&r);
    for (auto& r : pass.atr) all.emplace_back(&r);
    constexpr std::size_t span = 4096;
    for (std::size_t from = 0; from < pass.size; from += span) {
        const auto to = std::min(pass.size, from + span);
        for (std::size_t k = 0; k < all.size(); k += 2) {
            if (k + 1 < all.size())
                std::visit([&](auto* a, auto* b) { runTogether(*a, *b, from, to); }, all[k],
                           all[k + 1]);
            else
                std::visit([&](auto* a) { a->run(from, to); }, all[k]);
        }
    }
    for (auto& job : pass.bollinger)
        bollingerBands(c.close, *job.middle, job.period, job.stdDev, job.upper, job.lower);
    for (auto& job : pass.donchian) {
        // A side that the channel's middle needs but nobody asked for goes in a buffer given back.
        std::vector<Series> borrowed;
        borrowed.reserve(3);
        auto side = [&](Out asked) {
            return asked.empty() ? Out(borrowed.emplace_back(keptBuffers().take(pass.size)))
                                 : asked;
        };
        const bool wantsUpper = !job.upper.empty() || !job.middle.empty();
        const bool wantsLower = !job.lower.empty() || !job.middle.empty();
        const Out scratch(borrowed.emplace_back(keptBuffers().take(pass.size)));
        const Out upper = wantsUpper ? side(job.upper) : Out();
        const Out lower = wantsLower ? side(job.lower) : Out();
        if (wantsUpper) highest(c.high, job.period, upper, scratch);
        if (wantsLower) lowest(c.low, job.period, lower, scratch);
        if (!job.middle.empty())
            for (std::size_t i = 0; i < pass.size; ++i) job.middle[i] = (upper[i] + lower[i]) / 2;
        for (auto& s : borrowed) keptBuffers().give(std::move(s));
    }
}

void RuleEvaluator::mustBeSettled() const {
    if (!pending_.empty()) throw std::logic_error("rules: operands read before settle()");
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
    o.series = series(interval, operand).data();
    if (interval != timeframe_) o.closed = closedIndexes(interval).data();
    o.ago = operand.value("ago", 0);
    o.times = operand.value("times", 1.0);
    return o;
}

RuleEvaluator::Condition RuleEvaluator::prepareCondition(const json& condition) {
    if (condition.contains("judgment")) return {true, Op::greater, {}, {}};
    return {false, opFrom(condition.at("op").get<std::string>()), prepare(condition.at("left")),
            prepare(condition.at("right"))};
}

std::optional<bool> RuleEvaluator::holds(const Condition& c, std::size_t index) const {
    mustBeSettled();
    if (c.judgment) return std::nullopt;
    const auto left = value(c.left, index), right = value(c.right, index);
    if (!left || !right) return std::nullopt;
    switch (c.op) {
        case Op::greater:
            return *left > *right;
        case Op::greaterOrEqual:
            return *left >= *right;
        case Op::less:
            return *left < *right;
        case Op::lessOrEqual:
            return *left <= *right;
        default:
            break;
    }
    if (index == 0) return std::nullopt;
    const auto before = value(c.left, index - 1), beforeRight = value(c.right, index - 1);
    if (!before || !beforeRight) return std::nullopt;
    if (c.op == Op::crossesAbove) return *before <= *beforeRight && *left > *right;
    return *before >= *beforeRight && *left < *right;  // crosses_below
}

}  // namespace tavro::rules
