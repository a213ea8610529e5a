// Backtest throughput (items/s = candles per second of the period): a typical rule set (RSI and
// SMA 200, ATR stop, a target following the Bollinger middle band, maximum duration) over five
// years of BTC, with and without generating the simulated candles and funding it reads.
//
// `OnePass` is the reference for the replay: the same strategy written by hand as one loop over
// the same columns, indicators updated in place, no rules read. The replay's benchmarks print
// `vs_one_pass`, their rate over the reference's in the same run (1 would be as fast as
// hand-written code); `Backtest/*_8_conditions` the same rules with six more entry conditions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <optional>

#include "market/market_directory.h"
#include "rules/backtest/backtester.h"
#include "rules/backtest/tick.h"
#include "rules/backtest/warmup.h"
#include "rules/intervals.h"
#include "strategies/library/templates.h"
#include "strategies/runs/candle_history.h"

namespace {

using namespace tavro::rules;

constexpr std::int64_t kStart = 1'672'531'200'000;            // 2023-01-01, BTC's first candles
// A year of 365.25 days, so the period lasts 1826.25 days and ends on 2028-01-01 at 06:00. That is
// a whole hour, so rounding kEnd down to a 1h or 1m candle leaves it unchanged.
constexpr std::int64_t kEnd = kStart + 5 * 31'557'600'000LL;  // five years on

nlohmann::json typicalRules(const char* timeframe, bool eightConditions = false) {
    // auto makes a copy, so the changes below never reach the shared template.
    auto rules = templates().front().rules;  // "rsi-rebound"
    rules["timeframe"] = timeframe;
    if (eightConditions) {
        auto& when = rules["entries"][0]["when"];
        // These are added to the first entry's conditions, to give the replay more to evaluate per
        // candle. The first is already implied by an RSI 14 under 30.
        for (
            const char* extra :
            {R"({"left":{"indicator":"rsi","period":14},"op":"<","right":45})",
             R"({"left":{"candle":"close"},"op":">","right":{"indicator":"ema","period":50,"times":0.9}})",
             R"({"left":{"candle":"close"},"op":"<","right":{"indicator":"bollinger","period":20,"stdDev":2,"band":"upper"}})",
             R"({"left":{"candle":"volume"},"op":">","right":{"indicator":"volume_sma","period":20,"times":0.1}})",
             R"({"left":{"indicator":"change","period":24},"op":">","right":-30})",
             R"({"left":{"candle":"low"},"op":">","right":{"indicator":"donchian","period":50,"band":"lower","ago":1,"times":0.8}})"})
            when.push_back(nlohmann::json::parse(extra));
    }
    return rules;
}

const runs::History& history(const char* timeframe) {
    // Read once per interval for the whole program: the replay benchmarks measure the replay.
    static std::map<std::string, runs::History> kept;
    // References handed out earlier stay valid when another interval is added, because a std::map
    // doesn't move its elements.
    if (auto found = kept.find(timeframe); found != kept.end()) return found->second;
    const auto rules = typicalRules(timeframe);
    const auto ms = *intervalMs(timeframe);
    // The read starts early enough to warm the indicators up, and is rounded down to a candle's
    // opening: at 1h, 1'672'531'234'567 becomes 1'672'531'200'000.
    const auto from = (kStart - backtest::warmupMs(rules)) / ms * ms;
    return kept
        .emplace(timeframe, runs::readHistory(*tavro::market::findMarket("BTC"), timeframe, ms,
                                              from, kStart, kEnd / ms * ms, {}))
        .first->second;
}

// The same read as history() without the cache, so that each call pays for generating the data.
// Keep the two bounds identical, or the runs with and without generation would cover different
// candles.
runs::History freshHistory(const char* timeframe) {
    const auto rules = typicalRules(timeframe);
    const auto ms = *intervalMs(timeframe);
    const auto from = (kStart - backtest::warmupMs(rules)) / ms * ms;
    return runs::readHistory(*tavro::market::findMarket("BTC"), timeframe, ms, from, kStart,
                             kEnd / ms * ms, {});
}

backtest::BacktestSettings settings() {
    backtest::BacktestSettings s;
    s.startMs = kStart;
    s.endMs = kEnd;
    // Verification is the last third of the period: 608.75 of the 1826.25 days, starting 1217.5
    // days in.
    s.verificationFromMs = kEnd - (kEnd - kStart) / 3;
    s.priceDecimals = 1;
    return s;
}

// The reference: RSI 14 crossing below 30 above the SMA 200, bought at the next open, stop 1.5 ATR
// 14, target following the Bollinger middle band (SMA 20), 48 candles at most, 1 % at risk, taker
// fee and hourly funding, drawdown marked at every close; the same arithmetic as the engine's, so
// it makes the same trades.
struct OnePassResult {
    std::int64_t trades = 0;
    double equity = 0;
};

// A sum that keeps apart, in c, the digits each addition rounds away. The rolling sums add and
// subtract a close per candle, over some 2.6 million one-minute candles, and a plain sum would
// drift. Adding 1 to 1e16 leaves sum at 1e16 but puts 1 in c; after adding -1e16, value() still
// gives 1. It relies on strict floating point: a compiler allowed to reorder the operations could
// cancel the correction.
struct Compensated {
    double sum = 0, c = 0;
    void add(double x) {
        const double t = sum + x;
        c += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    double value() const { return sum + c; }
};

// Each candle is handled in the order things could be known: what was decided at the previous
// close is carried out at the open, then the stop and target are tested, then the indicators take
// in the close, and last come the new target, the marking and the next signal. Moving the
// indicators before the trading part would let an order use a close that hasn't happened yet.
OnePassResult onePass(const runs::History& h, const backtest::BacktestSettings& s) {
    const auto& b = h.bars;
    const auto n = b.size();
    const double* open = b.open.data();
    const double* high = b.high.data();
    const double* low = b.low.data();
    const double* close = b.close.data();
    const std::int64_t* t = b.t.data();
    const auto interval = b.intervalMs;
    const backtest::Tick tick(s.priceDecimals);
    const double fee = s.takerFeeRate;
    const auto verificationFrom = *s.verificationFromMs;

    Compensated sum200, sum20;
    double gainSum = 0, lossSum = 0, gain = 0, loss = 0, rsiNow = NAN, rsiBefore = NAN;
    double rangeSum = 0, atrNow = NAN;
    std::size_t fundingAt = 0;

    double equity = s.capital, peak = 0, drawdown = 0, verificationPeak = 0,
           verificationDrawdown = 0, lastMtm = s.capital;
    bool inVerification = false;
    // pending is an entry decided at a close and exitNext an exit decided at one; both wait for
    // the next open. They can't be set together, since a signal needs no open position and a timed
    // exit needs one.
    bool open_ = false, pending = false, exitNext = false;
    double entry = 0, stop = 0, target = 0, quantity = 0, fees = 0, funding = 0, distance = 0;
    double signalAtr = 0, signalMiddle = 0;
    std::size_t entryIndex = 0;
    OnePassResult out;

    // Adds the funding of the hours in [from, to), at the given price. A positive rate is a cost
    // for this long position, as exit() subtracts the total. The cursor only moves forward, so
    // successive calls must not go back in time.
    auto pay = [&](double price, std::int64_t from, std::int64_t to) {
        while (fundingAt < h.funding.size() && h.funding[fundingAt].hourMs < from) ++fundingAt;
        for (auto k = fundingAt; k < h.funding.size() && h.funding[k].hourMs < to; ++k)
            funding += quantity * price * h.funding[k].rate;
    };
    // Equity changes only here. fees already holds the entry's fee, so the result is net of both:
    // bought 2 at 100, sold at 110, with 0.2 of fees and 0.1 of funding, adds 19.7.
    auto exit = [&](double price) {
        fees += quantity * price * fee;
        equity += (price - entry) * quantity - fees - funding;
        ++out.trades;
        open_ = exitNext = false;
    };

    std::size_t first = 0;
    while (first < n && t[first] < s.startMs) ++first;
    // end is one past the last candle that closes by the end of the period; a candle still open at
    // that time is left out.
    std::size_t end = first;
    while (end < n && t[end] + interval <= s.endMs) ++end;

    // Starts at 0 rather than first: the earlier candles only feed the indicators.
    for (std::size_t i = 0; i < end; ++i) {
        const bool trading = i >= first;
        if (trading) {
            // The verification peak starts from the last marked equity, or from the capital if no
            // candle was marked, so a loss on its first candle already counts as drawdown.
            if (!inVerification && t[i] >= verificationFrom) {
                inVerification = true;
                verificationPeak = lastMtm;
            }
            // Candles are missing before this one, yet the position was held: the hours in between
            // are paid at the last known close. Between 1h candles at 10:00 and 13:00, these are
            // the hours of 11:00 and 12:00.
            if (open_ && i > first && t[i] > t[i - 1] + interval)
                pay(close[i - 1], t[i - 1] + interval, t[i]);
            if (open_ && exitNext) exit(open[i]);
            if (pending) {
                // Cleared whether or not the entry is taken, so a signal is good for one open
                // only.
                pending = false;
                const double price = open[i];
                const double st = tick.round(price - 1.5 * signalAtr);
                const double tg = tick.round(signalMiddle);
                // No entry if the open is already at or below the stop, or at or above the target.
                // A NaN target fails its comparison and refuses the entry too.
                if (std::isfinite(st) && price - st > 0 && tg - price > 0) {
                    entry = price;
                    stop = st;
                    target = tg;
                    distance = price - st;
                    // 1 % of equity over the distance to the stop, capped at 50 times equity. With
                    // 10'000 of equity, a price of 30'000 and a stop 300 away, that is 100 / 300 =
                    // 0.333, far under the cap of 16.67. The cap takes over when the stop is
                    // closer than a 5000th of the price, here 6.
                    quantity = std::min(equity * 1 / 100 / distance, equity * 50 / price);
                    fees = quantity * price * fee;
                    funding = 0;
                    entryIndex = i;
                    open_ = true;
                }
            }
            if (open_) {
                // Funding due exactly at the open is paid before the stop and target are tested;
                // the rest of the candle's funding is paid only if the position survives both.
                pay(open[i], t[i], t[i] + 1);
                // The stop comes first, so a candle that touches both levels counts as a loss at
                // the stop. An open beyond the level fills at the open: with a stop at 29'700 and
                // an open at 29'500, the exit is at 29'500.
                if (low[i] <= stop) {
                    exit(std::min(open[i], stop));
                } else if (high[i] >= target) {
                    exit(std::max(open[i], target));
                } else {
                    pay(open[i], t[i] + 1, t[i] + interval);
                }
            }
        }
        // The indicators at this close.
        const double c = close[i];
        sum200.add(c);
        // Drops the close that leaves the window: at i = 200, close[0] goes and closes 1 to 200
        // remain. Until 200 closes are in, the average below is NaN.
        if (i >= 200) sum200.add(-close[i - 200]);
        sum20.add(c);
        if (i >= 20) sum20.add(-close[i - 20]);
        const double sma200 = i + 1 >= 200 ? sum200.value() / 200 : NAN;
        const double middle = i + 1 >= 20 ? sum20.value() / 20 : NAN;
        rsiBefore = rsiNow;
        if (i > 0) {
            const double d = c - close[i - 1];
            const double up = d > 0 ? d : 0, down = d < 0 ? -d : 0;
            // RSI with Wilder's smoothing: the changes at candles 1 to 13 are summed, the
            // fourteenth completes the first average, and later ones weigh 1/14 against 13/14 for
            // the past.
            if (i < 14) {
                gainSum += up;
                lossSum += down;
            } else {
                if (i == 14) {
                    gain = (gainSum + up) / 14;
                    loss = (lossSum + down) / 14;
                } else {
                    gain = (gain * 13 + up) / 14;
                    loss = (loss * 13 + down) / 14;
                }
                // Without losses the ratio would divide by zero: the RSI is then 100, or 50 if
                // nothing moved at all. With a gain of 1 and a loss of 3 it is 100 - 100 / 1.333 =
                // 25.
                rsiNow = loss == 0 ? (gain == 0 ? 50 : 100) : 100 - 100 / (1 + gain / loss);
            }
        }
        double range = high[i] - low[i];
        // The first candle has no previous close, so its range is just high minus low.
        if (i > 0)
            range = std::max(
                {range, std::abs(high[i] - close[i - 1]), std::abs(low[i] - close[i - 1])});
        // The ATR is ready at i = 13, one candle before the RSI, because the first candle has a
        // range but no change.
        if (i + 1 < 14)
            rangeSum += range;
        else if (i + 1 == 14)
            atrNow = (rangeSum + range) / 14;
        else
            atrNow = (atrNow * 13 + range) / 14;
        if (!trading) continue;

        const bool last = i + 1 == end;
        if (open_) {
            if (last) {
                // A position still open at the end is sold at the last close, so the final equity
                // holds no unrealised gain.
                exit(c);
            } else {
                // Takes effect from the next candle, as this one's high has already been tested.
                if (!std::isnan(middle)) target = tick.round(middle);
                // The entry candle counts as the first: entered at i = 100, the 48th is i = 147
                // and the exit comes at the open of 148.
                if (i - entryIndex + 1 >= 48) exitNext = true;
            }
        }
        double mtm = equity;
        // The position is marked net of its entry fee and funding so far, without an exit fee.
        if (open_) mtm += (c - entry) * quantity - fees - funding;
        lastMtm = mtm;
        peak = std::max(peak, mtm);
        // In percent of the peak: 10'290 after a peak of 10'500 is a drawdown of 2.
        if (peak > 0 && mtm < peak) drawdown = std::max(drawdown, (peak - mtm) / peak * 100);
        if (inVerification) {
            verificationPeak = std::max(verificationPeak, mtm);
            if (verificationPeak > 0 && mtm < verificationPeak)
                verificationDrawdown = std::max(verificationDrawdown,
                                                (verificationPeak - mtm) / verificationPeak * 100);
        }
        // A crossing, not a level: the RSI must have been at 30 or above one candle earlier. NaN
        // fails these comparisons, so nothing is signalled before the indicators are ready. The
        // test of last must stay ahead of t[i + 1], which it keeps in bounds; the next candle must
        // also follow without a gap.
        if (!open_ && !pending && rsiNow < 30 && rsiBefore >= 30 && c > sma200 && equity > 0 &&
            !last && t[i + 1] == t[i] + interval) {
            pending = true;
            signalAtr = atrNow;
            signalMiddle = middle;
        }
    }
    // The drawdowns are not returned, so without these two lines the compiler could drop their
    // computation and flatter the reference.
    benchmark::DoNotOptimize(drawdown);
    benchmark::DoNotOptimize(verificationDrawdown);
    out.equity = equity;
    return out;
}

void OnePass(benchmark::State& state, const char* timeframe) {
    // The first call may generate the data, which is why it stays ahead of the timed loop.
    const auto& h = history(timeframe);
    const auto s = settings();
    OnePassResult result;
    for (auto _ : state) {
        result = onePass(h, s);
        benchmark::DoNotOptimize(result.equity);
    }
    state.SetItemsProcessed(state.iterations() * h.periodCandles);
    state.counters["trades"] = static_cast<double>(result.trades);
    state.counters["equity"] = result.equity;
}

void Backtest(benchmark::State& state, const char* timeframe, bool generate, bool eightConditions) {
    const auto rules = typicalRules(timeframe, eightConditions);
    std::int64_t candles = 0, trades = 0;
    double equity = 0;
    if (!generate) history(timeframe);  // read before the clock starts
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Keeps the generated history alive for the whole iteration; h below refers to it, or to
        // the cached one, without a copy.
        std::optional<runs::History> fresh;
        if (generate) fresh = freshHistory(timeframe);
        const auto& h = generate ? *fresh : history(timeframe);
        const auto outcome = backtest::backtest(rules, h.bars, h.funding, settings());
        candles += h.periodCandles;
        trades = static_cast<std::int64_t>(outcome.trades.size());
        equity = outcome.finalEquity;
        benchmark::DoNotOptimize(outcome.finalEquity);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetItemsProcessed(candles);
    state.counters["trades"] = static_cast<double>(trades);
    state.counters["equity"] = equity;
    // The reference's rate measured alongside, in the same conditions.
    if (!generate) {
        const auto& h = history(timeframe);
        const auto s = settings();
        const auto referenceStart = std::chrono::steady_clock::now();
        int rounds = 0;
        // Runs the reference at least once and until 300 ms have passed, then takes the mean per
        // round, so that a short pass isn't judged on a single timing.
        do {
            benchmark::DoNotOptimize(onePass(h, s).equity);
            ++rounds;
        } while (std::chrono::steady_clock::now() - referenceStart <
                 std::chrono::milliseconds(300));
        const double referenceSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - referenceStart)
                .count() /
            rounds;
        const double replaySeconds = seconds / static_cast<double>(state.iterations());
        // Time over time, the reference's on top: 10 ms for the reference and 20 ms for the replay
        // give 0.5.
        state.counters["vs_one_pass"] = referenceSeconds / replaySeconds;
    }
}

BENCHMARK_CAPTURE(OnePass, hours, "1h")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OnePass, minutes, "1m")->Unit(benchmark::kMillisecond);
// The iterations are fixed where each one generates five years of data again.
BENCHMARK_CAPTURE(Backtest, hours_with_generation, "1h", true, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Backtest, hours_replay_only, "1h", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Backtest, hours_replay_8_conditions, "1h", false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Backtest, minutes_with_generation, "1m", true, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Backtest, minutes_replay_only, "1m", false, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK_CAPTURE(Backtest, minutes_replay_8_conditions, "1m", false, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace
