// Rates of the rules' hot paths: conditions evaluated at every close of years of hourly candles,
// and the validation, fingerprint and lines of a rule set.
#include <benchmark/benchmark.h>

#include <cmath>

#include "rules/canonical.h"
#include "rules/evaluator.h"
#include "rules/lines.h"
#include "rules/validate.h"
#include "strategies/library/templates.h"

namespace {

using namespace tavro::rules;

// Builds the same candles for a given `n`, since nothing here is random. Two waves of different
// periods move the price, by at most 0.6 % a candle, and each candle opens at the close before it.
Candles hourlyCandles(std::size_t n) {
    Candles c;
    double price = 30000;
    for (std::size_t i = 0; i < n; ++i) {
        const double open = price;
        price *= 1 + 0.004 * std::sin(static_cast<double>(i) * 0.37) +
                 0.002 * std::cos(static_cast<double>(i) * 1.3);
        c.t.push_back(static_cast<std::int64_t>(i) * 3600 * 1000);
        c.open.push_back(open);
        c.close.push_back(price);
        // The high and the low lie 0.2 % beyond the body, so low <= open and close <= high hold on
        // every candle.
        c.high.push_back(std::max(open, price) * 1.002);
        c.low.push_back(std::min(open, price) * 0.998);
        c.volume.push_back(1000 + static_cast<double>(i % 97));
    }
    return c;
}

// Every entry condition of a template at every close: candles per second.
void EvaluateEntryConditions(benchmark::State& state) {
    const auto& rules = templates().front().rules;  // RSI and SMA 200 on 1h
    const auto candles = hourlyCandles(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Built inside the timed loop, so an iteration pays for the evaluator and the prepared
        // conditions as well as for the reads.
        RuleEvaluator evaluator("1h", {{"1h", candles}});
        std::vector<RuleEvaluator::Condition> when;
        for (const auto& condition : rules["entries"][0]["when"])
            when.push_back(evaluator.prepareCondition(condition));
        // Runs once every condition is prepared and before the first holdsAt.
        evaluator.settle();
        std::size_t signals = 0;
        for (std::size_t i = 0; i < evaluator.size(); ++i) {
            bool all = true;
            // `all &&` stops at the first false condition, so later ones cost nothing at that
            // candle.
            for (const auto& condition : when) all = all && evaluator.holdsAt(condition, i);
            signals += all;
        }
        benchmark::DoNotOptimize(signals);
    }
    // One iteration covers every candle, hence the product; the range below gives 5 * 365 * 24 =
    // 43 800.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items: candles");
}
BENCHMARK(EvaluateEntryConditions)->Arg(5 * 365 * 24)->Unit(benchmark::kMillisecond);

void ValidateFingerprintLines(benchmark::State& state) {
    const auto& rules = templates()[1].rules;
    for (auto _ : state) {
        benchmark::DoNotOptimize(validate(rules));
        benchmark::DoNotOptimize(fingerprint(rules));
        benchmark::DoNotOptimize(lines(rules));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items: rule sets");
}
BENCHMARK(ValidateFingerprintLines);

}  // namespace
