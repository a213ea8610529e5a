/*
 * Carries one run from its rules to its stored result: finds the market, fixes the period, has
 * `runBacktest` read and replay, then stores the encoded result with `finishRun`. Progress comes
 * back through callbacks into one `ProgressWriter`, which also checks the stop request; its
 * `RunStopped` leaves `carryOut` uncaught, so the row keeps its `running` status. A market that is
 * not found is the one failure stored here; other exceptions reach the caller.
 */
#include "strategies/runs/run_job.h"

#include <chrono>

#include "log/log.h"
#include "market/market_directory.h"
#include "rules/intervals.h"
#include "strategies/runs/run_backtest.h"
#include "strategies/runs/run_period.h"
#include "strategies/runs/run_records.h"

namespace tavro::rules::runs {
namespace {

using Steady = std::chrono::steady_clock;

// Writes progress at most every 250 ms, and stops the run when asked.
class ProgressWriter {
  public:
    // `runId` is kept by reference, so it must outlive the writer; `carryOut` passes the job's own
    // id.
    ProgressWriter(store::Store& store, const std::string& runId, std::stop_token stop)
        : store_(store), runId_(runId), stop_(stop) {}
    void operator()(const char* phase, double share, std::int64_t kept, bool force = false) {
        // Checked before the time limit, so a stop is noticed at each call, even one that would
        // write nothing.
        if (stop_.stop_requested()) throw RunStopped{};
        const auto now = Steady::now();
        // Phases are compared as pointers, which works because `carryOut` passes the `kPhase`
        // constants. `last_` starts null, so the first call writes.
        if (!force && phase == last_ && now - lastAt_ < std::chrono::milliseconds(250)) return;
        last_ = phase;
        lastAt_ = now;
        saveProgress(store_, runId_, phase, share, kept);
    }

  private:
    store::Store& store_;
    const std::string& runId_;
    std::stop_token stop_;
    const char* last_ = nullptr;
    Steady::time_point lastAt_{};
};

// `std::to_string` gives six decimals; the trailing zeros go, then a bare point: 0.045 becomes
// "0.045000", then "0,045", and 3 becomes "3".
std::string frenchPct(double x) {
    auto text = std::to_string(x);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    for (auto& c : text)
        if (c == '.') c = ',';
    return text;
}

}  // namespace

void carryOut(store::Store& store, const clock::Clock& clock, const RunJob& job,
              std::stop_token stop) {
    const auto& rules = job.rules;
    const auto coin = rules.at("market").get<std::string>();
    const auto* market = market::findMarket(coin);
    if (!market) {
        failRun(store, job.id, "Le marché « " + coin + " » n'a pas d'historique dans le moteur.",
                clock.nowMs());
        return;
    }
    const auto timeframe = rules.at("timeframe").get<std::string>();
    const auto intervalMs = rules::intervalMs(timeframe).value_or(3'600'000);
    // The period ends when the run is carried out, not when it was launched, so a run taken up
    // again can cover a later one.
    const auto period = runPeriod(*market, intervalMs, job.request.years,
                                  job.request.verificationPct, clock.nowMs());

    ProgressWriter progress(store, job.id, stop);
    progress(kPhaseReading, 0, 0, true);
    std::int64_t periodCandles = 0;
    const auto replayed = runBacktest(
        rules, *market, job.request, period, false,
        {.reading = [&](double share, std::int64_t kept) { progress(kPhaseReading, share, kept); },
         .replayStarts =
             [&](std::int64_t candles) {
                 // Set before the replay reports its progress, which repeats this count as the
                 // candles kept.
                 periodCandles = candles;
                 progress(kPhaseReplay, 0, candles, true);
             },
         .replaying = [&](double share) { progress(kPhaseReplay, share, periodCandles); }});
    const auto& history = replayed.history;
    const auto& outcome = replayed.outcome;
    const auto& settings = replayed.settings;
    const auto warmup = replayed.warmupMs;
    const auto readMs = replayed.readMs;
    const auto replayMs = replayed.replayMs;

    // `result` will point into `replayed`, which must live until `runResultJson` has encoded it.
    RunResult result;
    result.startMs = period.startMs;
    result.endMs = period.endMs;
    result.history = &history;
    // The simulated history is computed where it is read: nothing is ever downloaded.
    result.timings = {0, readMs, replayMs};
    result.notes.push_back(
        "Historique simulé par le moteur : un seul marché déterministe sert les bougies nommées "
        "Binance (années "
        "anciennes) et Hyperliquid (période récente).");
    result.notes.push_back(
        "Frais de preneur Hyperliquid : " + frenchPct(settings.takerFeeRate * 100) +
        " % de la valeur de chaque ordre, à l'entrée et à la sortie ; funding horaire.");
    if (!rules.at("sizing").contains("maxLeverage"))
        result.notes.push_back("Sans levier maximal dans les règles, une position vaut au plus " +
                               frenchPct(settings.defaultMaxLeverage) + " fois le capital.");
    if (warmup > 0)
        result.notes.push_back(
            "Les indicateurs sont calculés sur l'historique qui précède la période, pour être "
            "établis dès sa première bougie.");
    // `takeUp` turns a missing type into an empty text; here it becomes absent again, and null in
    // the result.
    if (!job.strategyType.empty()) result.strategyType = job.strategyType;
    result.capital = job.request.capital;
    result.verificationFromMs = period.verificationFromMs;
    result.outcome = &outcome;
    finishRun(store, job.id, reportsJson(outcome), runResultJson(result), clock.nowMs());
    log::info("runs: " + job.id + " done, " + std::to_string(history.periodCandles) +
              " candles read in " + std::to_string(readMs) + " ms, replayed in " +
              std::to_string(replayMs) + " ms");
}

}  // namespace tavro::rules::runs
