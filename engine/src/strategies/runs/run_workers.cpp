#include "strategies/runs/run_workers.h"

#include <random>

#include "app/areas.h"
#include "log/log.h"
#include "strategies/runs/run_job.h"
#include "strategies/runs/run_store.h"

namespace tavro::rules::runs {
namespace {

constexpr const char* kFailed = "Le backtest n'a pas abouti : le moteur a rencontré une erreur.";
constexpr const char* kGivenUp =
    "Le backtest a été interrompu à chaque démarrage du moteur : il est abandonné, tu peux le "
    "relancer.";

// This engine start's mark on the runs it takes up, shared by its workers.
std::string startMark() {
    std::random_device rd;
    std::string out;
    for (int i = 0; i < 4; ++i) out += std::to_string(rd());
    return out;
}

void work(store::Store& store, const clock::Clock& clock, RunQueue& queue, const std::string& mark,
          std::stop_token stop) {
    // Runs left `running` by a stopped engine are taken up again from the start: a run is a pure
    // function of its version and settings, so starting over gives the same result. A run its
    // route queued already is queued again here; the mark lets only one of the two take it up.
    if (queue.claimRecovery()) {
        try {
            for (auto& id : runningRunIds(store)) queue.push(std::move(id));
        } catch (const std::exception& e) {
            log::error(std::string("runs: cannot read the runs left running: ") + e.what());
        }
    }
    while (auto id = queue.pop(stop)) {
        try {
            const auto job = takeUp(store, *id, mark);
            if (!job) continue;
            if (job->attempts > kMaxAttempts) {
                failRun(store, *id, kGivenUp, clock.nowMs());
                continue;
            }
            carryOut(store, clock, *job, stop);
        } catch (const RunStopped&) {
            // Still running in the store: the next start takes it up, and a stop asked for does
            // not count as one of its attempts.
            try {
                releaseRun(store, *id);
            } catch (const std::exception& e) {
                log::error(std::string("runs: cannot release the run: ") + e.what());
            }
            return;
        } catch (const std::exception& e) {
            log::error("runs: " + *id + " failed: " + e.what());
            try {
                failRun(store, *id, kFailed, clock.nowMs());
            } catch (const std::exception& again) {
                log::error(std::string("runs: cannot mark the run failed: ") + again.what());
            }
        }
    }
}

}  // namespace

void installRunWorkers(app::Areas& a, RunQueue& queue) {
    auto& store = a.store;
    const auto& clock = a.clock;
    const auto& mark = a.own<const std::string>(startMark());
    for (int i = 0; i < kRunWorkers; ++i)
        a.workers.push_back([&store, &clock, &queue, &mark](std::stop_token stop) {
            work(store, clock, queue, mark, stop);
        });
}

}  // namespace tavro::rules::runs
