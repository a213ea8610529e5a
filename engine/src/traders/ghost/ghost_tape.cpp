/*
 * Assembles the tape of one market over a time span: hourly bars and funding from the history
 * reader, the fee and leverage ceiling, and a function giving the price at an instant.
 */
#include "traders/ghost/ghost_tape.h"

#include <cmath>

#include "market/price_model.h"
#include "strategies/runs/candle_history.h"

namespace tavro::traders::ghost {
namespace {
constexpr std::int64_t kMinuteMs = 60'000;
}

double marketMaxLeverage(const market::MarketSpec& m) {
    // The deployer is tested before the coin, so a BTC listed by another deployer gets 10, not 40.
    if (m.deployer != "Hyperliquid") return 10;
    if (m.coin == "BTC") return 40;
    if (m.coin == "ETH") return 25;
    return 20;
}

double marketTakerFee(const market::MarketSpec& m) {
    const double taker = rules::backtest::BacktestSettings{}.takerFeeRate;
    // A HIP-3 dex charges twice the main markets' rate.
    return m.deployer != "Hyperliquid" ? 2 * taker : taker;
}

MarketTape readTape(const market::MarketSpec& m, std::int64_t startMs, std::int64_t endMs) {
    auto history = rules::runs::readHistory(m, "1h", kHourMs, startMs, startMs, endMs, {});
    MarketTape tape;
    tape.hours = std::move(history.bars);
    tape.funding = std::move(history.funding);
    tape.takerFeeRate = marketTakerFee(m);
    tape.maxLeverage = marketMaxLeverage(m);
    // The tape keeps this pointer, so the market spec must outlive it; a temporary would leave
    // priceAt dangling.
    const auto* marketSpec = &m;
    // Inside a minute the price goes from its open to its close in proportion to the time.
    tape.priceAt = [marketSpec](std::int64_t ms) -> std::optional<double> {
        const auto bar = market::minuteBar(*marketSpec, ms / kMinuteMs);
        if (!bar.present) return std::nullopt;
        const double frac = static_cast<double>(ms % kMinuteMs) / kMinuteMs;
        // From 100 to 110 ticks, 15 s in gives 102.5, or 10.25 with one price decimal.
        const double ticks = static_cast<double>(bar.open) + (bar.close - bar.open) * frac;
        return ticks * std::pow(10.0, -marketSpec->priceDecimals);
    };
    return tape;
}

}  // namespace tavro::traders::ghost
