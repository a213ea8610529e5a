#pragma once
// The history a backtest reads: the market's candles of one interval over a period (with the
// warm-up before it), its hourly funding, and what the run tells of them: which source names
// cover which years, where candles are missing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "market/market_spec.h"
#include "rules/backtest/backtester.h"
#include "rules/backtest/bars.h"

namespace tavro::rules::runs {

// The simulated history is served under the two names the interface knows: Binance perpetual
// candles for the older years of the main crypto markets, Hyperliquid from this instant (and for
// every market Binance does not list). Binance's series runs on for a month past it: the overlap.
inline constexpr std::int64_t kHyperliquidFromMs = 1'735'689'600'000;  // 2025-01-01
inline constexpr std::int64_t kOverlapMs = 30LL * 24 * 3'600'000;

struct SourceSpan {
    std::string interval;  // empty for funding
    std::string source;    // binance | hyperliquid
    std::int64_t fromMs = 0, toMs = 0;
    std::int64_t count = 0;
};

struct Overlap {
    std::string interval;
    std::int64_t candles = 0;
    std::optional<double> medianGapPct;
};

struct Hole {
    std::int64_t fromMs = 0, toMs = 0;
    std::int64_t candles = 0;
};

struct History {
    backtest::Bars bars;  // from the warm-up's start to the period's end
    std::vector<backtest::FundingPoint> funding;
    std::int64_t periodCandles = 0;
    std::vector<SourceSpan> sources, fundingSources;
    std::vector<Overlap> overlap;
    std::vector<Hole> holes;  // the first ones
    std::int64_t missingCandles = 0;
};

inline constexpr std::size_t kHolesListed = 50;

// Told of the share read (0 to 1) and the candles kept so far; throws to stop.
using ReadProgress = std::function<void(double share, std::int64_t kept)>;

// Without `withVolume`, the bars' volume is left empty: a column no rule reads is 8 bytes a
// candle never written (the other columns are the same either way).
History readHistory(const market::MarketSpec& market, const std::string& interval,
                    std::int64_t intervalMs, std::int64_t warmupFromMs, std::int64_t startMs,
                    std::int64_t endMs, const ReadProgress& progress, bool withVolume = true);

}  // namespace tavro::rules::runs
