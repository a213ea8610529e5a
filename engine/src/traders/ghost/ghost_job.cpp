/*
 * Carries stored runs out one at a time on a worker thread. GhostQueue::work calls runOne until
 * nothing is left, and runOne hands a run to carryOut, which reads the wallet, loads a tape per
 * market, replays, writes the review and stores the result. A stop request travels as GhostStopped
 * up to runOne, which releases the run, and then to work, which returns. Other standard exceptions
 * mark the run failed and the queue goes on. The runs themselves live in the store, so the wake
 * flag only shortens the wait.
 */
#include "traders/ghost/ghost_job.h"

#include <chrono>

#include "ai/call_log.h"
#include "ai/simulated_models.h"
#include "ai/token_count.h"
#include "log/log.h"
#include "market/market_directory.h"
#include "traders/ghost/ghost_result.h"
#include "traders/ghost/ghost_tape.h"

namespace tavro::traders::ghost {
namespace {

using nlohmann::json;
using Steady = std::chrono::steady_clock;

constexpr const char* kFailed = "Le backtest fantôme n'a pas abouti : le moteur a rencontré une erreur.";
constexpr const char* kGivenUp =
    "Le backtest fantôme a été interrompu à chaque démarrage du moteur : il est abandonné, tu "
    "peux le relancer.";

std::string periodLabel(int days) {
    switch (days) {
        case 30: return "30 jours";
        case 90: return "3 mois";
        case 180: return "6 mois";
        default: return "1 an";
    }
}

// Writes progress at most every 250 ms (at once on a new step), and stops the run when asked.
class Progress {
  public:
    // Keeps a reference to the id, so the job it comes from must outlive this object.
    Progress(store::Store& store, const std::string& id, std::stop_token stop)
        : store_(store), id_(id), stop_(stop) {}
    void operator()(const char* phase, const std::string& step, int done, int total, bool force = false) {
        // Tested before the throttle, so even a call that writes nothing is a point where the run
        // can stop.
        if (stop_.stop_requested()) throw GhostStopped{};
        const auto now = Steady::now();
        // Phases are compared by address, not by text, so callers must pass the shared kPhase
        // constants; a copy of the same words would count as a new phase and skip the throttle.
        if (!force && phase == phase_ && now - at_ < std::chrono::milliseconds(250)) return;
        phase_ = phase;
        at_ = now;
        saveProgress(store_, id_, phase, step, done, total);
    }

  private:
    store::Store& store_;
    const std::string& id_;
    std::stop_token stop_;
    const char* phase_ = nullptr;
    Steady::time_point at_{};
};

}  // namespace

// Callers must test `failure` before using `input`, which is incomplete when a failure is set.
GhostHistory readWallet(const TraderUniverse& universe, const GhostJob& job) {
    GhostHistory h;
    const auto all = [&](const char* why) {
        for (const int p : kPeriods) h.impossible.push_back({{"days", p}, {"why", why}});
    };
    const auto* w = universe.find(job.address);
    if (!w) {
        h.failure = "Ce wallet n'a aucune exécution publique sur Hyperliquid.";
        all("Aucune exécution publique de ce wallet.");
        return h;
    }
    if (w->unreadable) {
        h.failure = "L'historique public de ce wallet n'a pas pu être lu.";
        all("Son historique public ne se lit pas.");
        return h;
    }
    // The period ends at the last whole hour before the launch, so a run taken up again after a
    // restart replays the very same hours.
    const auto end = job.createdAt / kHourMs * kHourMs;
    const auto trades = universe.trades(*w, end);
    // The offered periods are tested one by one, so a failed run can tell the user which ones have
    // nothing to replay. The test is the same as the one that selects trades below.
    for (const int p : kPeriods) {
        const auto start = end - p * kDayMs;
        const bool any = std::any_of(trades.begin(), trades.end(),
                                     [&](const Trade& t) { return t.closeMs > start; });
        if (!any)
            h.impossible.push_back(
                {{"days", p}, {"why", "Aucune exécution de ce wallet sur " + periodLabel(p) + "."}});
    }
    auto& in = h.input;
    in.settings = job.settings;
    in.endMs = end;
    in.startMs = end - job.settings.periodDays * kDayMs;
    // Selection is by closing time, so a position opened before the period and still open at its
    // start is kept; the replay takes it over there.
    for (const auto& t : trades)
        if (t.closeMs > in.startMs) in.trades.push_back(t);
    if (in.trades.empty()) {
        h.failure = "Aucune exécution de ce wallet sur " + periodLabel(job.settings.periodDays) +
                    " : choisis une autre période.";
        return h;
    }
    in.traderEquityAtStart = equityAt(*w, trades, in.startMs);
    in.traderLeverage = w->leverage;
    return h;
}

// A wallet that cannot be replayed is stored as a failed run and returns normally. A stop or an
// unexpected error leaves by exception, for runOne to settle.
void carryOut(store::Store& store, const clock::Clock& clock, const TraderUniverse& universe,
              const GhostJob& job, std::stop_token stop) {
    Progress progress(store, job.id, stop);
    progress(kPhaseHistory, "Exécutions du wallet", 0, 1, true);
    auto history = readWallet(universe, job);
    if (!history.failure.empty()) {
        failRun(store, job.id, history.failure, history.impossible, clock.nowMs());
        return;
    }
    auto& in = history.input;
    progress(kPhaseHistory, "Exécutions du wallet", 1, 1, true);

    std::vector<std::string> coins;
    for (const auto& t : in.trades)
        if (std::find(coins.begin(), coins.end(), t.coin) == coins.end()) coins.push_back(t.coin);
    const int total = static_cast<int>(coins.size());
    for (int k = 0; k < total; ++k) {
        progress(kPhaseCandles, coins[k], k, total, true);
        // A market missing from the directory gets no tape, and the copy then places no orders on
        // it.
        if (const auto* m = market::findMarket(coins[k])) in.tapes[coins[k]] = readTape(*m, in.startMs, in.endMs);
    }
    // There is at least one coin here, since readWallet reports a failure when the period holds no
    // trades; back() relies on that.
    progress(kPhaseCandles, coins.back(), total, total, true);

    const auto started = Steady::now();
    progress(kPhaseSimulation, "Rejeu de la copie", 0, 100, true);
    // This callback is also how a stop interrupts the simulation: Progress throws from inside
    // replay.
    const auto outcome = replay(in, [&](double share) {
        progress(kPhaseSimulation, "Rejeu de la copie", static_cast<int>(share * 100), 100);
    });
    const auto replayMs = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started).count();
    const auto result = resultJson(in, outcome);
    const auto chart = chartTradesJson(in, outcome);

    progress(kPhaseReview, "Rédaction de l'avis", 0, 1, true);
    const auto texts = reviewTexts(result);
    const auto now = clock.nowMs();
    json review = texts;
    review["state"] = "ok";
    review["model"] = ai::assistantModel;
    review["generatedAt"] = now;
    review["costUsd"] = 0;
    // The last chance to stop, as the review step does not report progress while it works. Past
    // this line the run is stored as finished.
    if (stop.stop_requested()) throw GhostStopped{};
    store.write([&](SQLite::Database& db) {
        ai::recordCall(db, {job.userId, "copy", "ghost-review", ai::assistantModel,
                            ai::countTokens(result.dump()), ai::countTokens(texts.dump()), 0, 0, now});
        finishRun(db, job.id, result, chart, review, now);
    });
    log::info("copy: ghost " + job.id + " done, " + std::to_string(outcome.fills) + " fills replayed in " +
              std::to_string(replayMs) + " ms");
}

void GhostQueue::wake() {
    {
        // Setting the flag under the mutex closes the gap between the worker testing it and going
        // to sleep, where a bare notification would be lost.
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

// True means a run was dealt with, even by failing, so the caller looks for the next one at once.
bool GhostQueue::runOne(std::stop_token stop) {
    const auto id = nextRun(store_);
    if (!id) return false;
    try {
        const auto job = takeUp(store_, *id);
        // The run could not be taken up, so there is nothing to carry out; true sends the worker
        // back to the store.
        if (!job) return true;
        // With a limit of 3, a job showing 3 attempts still runs and one showing 4 is given up.
        // This ends the cycle of a run that is interrupted again and again.
        if (job->attempts > kMaxAttempts) {
            failRun(store_, *id, kGivenUp, json::array(), clock_.nowMs());
            return true;
        }
        carryOut(store_, clock_, universe_, *job, stop);
    } catch (const GhostStopped&) {
        // GhostStopped is not a std::exception, so the handler below does not mistake a stop for a
        // failure. It is rethrown to end the worker loop.
        releaseRun(store_, *id);
        throw;
    } catch (const std::exception& e) {
        log::error("copy: ghost " + *id + " failed: " + e.what());
        // Storing the failure can itself fail; that is logged here so the original error does not
        // turn into a second exception.
        try {
            failRun(store_, *id, kFailed, json::array(), clock_.nowMs());
        } catch (const std::exception& again) {
            log::error(std::string("copy: cannot mark the ghost run failed: ") + again.what());
        }
    }
    return true;
}

void GhostQueue::work(std::stop_token stop) {
    while (!stop.stop_requested()) {
        try {
            if (runOne(stop)) continue;
        } catch (const GhostStopped&) {
            return;
        } catch (const std::exception& e) {
            log::error(std::string("copy: ghost queue: ") + e.what());
        }
        std::unique_lock lock(mutex_);
        // The two-second limit makes the worker look at the store even without a wake, and spaces
        // out retries after an error. A stop request ends the wait early.
        wake_.wait_for(lock, stop, std::chrono::seconds(2), [this] { return woken_; });
        woken_ = false;
    }
}

}  // namespace tavro::traders::ghost
