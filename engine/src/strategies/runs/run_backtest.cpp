/*
 * Works out where the warm-up starts, reads the candles and funding from there to the period's
 * end, then replays the rules on them and returns history, settings and outcome together. The two
 * steps are timed apart, and the caller's callbacks follow them; one that throws ends the run,
 * since nothing here catches.
 */
#include "strategies/runs/run_backtest.h"

#include <chrono>

#include "rules/backtest/warmup.h"
#include "rules/intervals.h"

namespace tavro::rules::runs {
namespace {

using Steady = std::chrono::steady_clock;

std::int64_t msSince(Steady::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - from).count();
}

}  // namespace

RunBacktest runBacktest(const nlohmann::json& rules, const market::MarketSpec& market,
                        const RunRequest& request, const Period& period, bool keepDrawdown,
                        const RunBacktestProgress& progress) {
    const auto timeframe = rules.at("timeframe").get<std::string>();
    // An unknown timeframe counts as one hour, the same fallback `carryOut` uses when it aligns
    // the period.
    const auto intervalMs = rules::intervalMs(timeframe).value_or(3'600'000);
    RunBacktest out;
    out.warmupMs = backtest::warmupMs(rules);
    // Rounded down to a whole candle, so the warm-up is not cut short: 2 h 30 before 10:00 on
    // hourly candles starts at 7:00.
    const auto warmupFrom = (period.startMs - out.warmupMs) / intervalMs * intervalMs;

    const auto readStart = Steady::now();
    out.history = readHistory(market, timeframe, intervalMs, warmupFrom, period.startMs,
                              period.endMs, progress.reading, backtest::readsVolume(rules));
    out.readMs = msSince(readStart);

    if (progress.replayStarts) progress.replayStarts(out.history.periodCandles);
    auto& settings = out.settings;
    settings.capital = request.capital;
    settings.startMs = period.startMs;
    settings.endMs = period.endMs;
    settings.verificationFromMs = period.verificationFromMs;
    settings.priceDecimals = market.priceDecimals;
    settings.keepDrawdown = keepDrawdown;
    const auto replayStart = Steady::now();
    out.outcome = backtest::backtest(rules, out.history.bars, out.history.funding, settings,
                                     progress.replaying);
    out.replayMs = msSince(replayStart);
    return out;
}

}  // namespace tavro::rules::runs
