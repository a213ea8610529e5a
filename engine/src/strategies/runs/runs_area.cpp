/*
 * Serves the HTTP routes that start, read and delete a strategy's backtest runs, and starts the
 * workers that carry the runs out. Starting a run checks the strategy, validates the body, locks
 * the chosen version, stores the run and then queues its id, in that order. Handlers and workers
 * share the store, the clock and one queue, so a request returns without waiting for the backtest,
 * and its progress is read later through the store.
 */
#include "strategies/runs/runs_area.h"

#include <cmath>

#include "app/areas.h"
#include "http/error.h"
#include "ids/path_param.h"
#include "market/market_directory.h"
#include "strategies/library/strategy_store.h"
#include "strategies/runs/run_period.h"
#include "strategies/runs/run_records.h"
#include "strategies/runs/run_store.h"
#include "strategies/runs/run_workers.h"

namespace tavro::rules::runs {
namespace {

using nlohmann::json;

// Both bounds are accepted values. The message in readLaunch spells out the same two numbers, so
// they change together.
constexpr double kMinCapital = 100;
constexpr double kMaxCapital = 100'000'000;

// A missing key, a value of another type such as the string "5", and a non-finite number all come
// back empty, so callers handle them as one case.
std::optional<double> finiteNumber(const json& body, const char* key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number()) return std::nullopt;
    const double v = found->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

struct Launch {
    int version = 0;
    RunRequest request;
};

// Collects the issues of the whole body and throws them together as one 422, so a form can mark
// its wrong fields at once. An unknown strategy is the exception: it throws a 404 straight away.
Launch readLaunch(store::Store& store, const std::string& userId, const std::string& strategyId,
                  const json& body, std::int64_t nowMs) {
    std::vector<http::Issue> issues;
    for (const auto& [key, value] : body.items())
        if (key != "version" && key != "years" && key != "capital" && key != "verificationPct")
            issues.push_back({key, "Clé inconnue : « " + key + " »."});
    Launch launch;
    std::optional<DetailRecord> shown;
    const auto version = finiteNumber(body, "version");
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined behaviour. 2.0 passes as version 2, while 2.5 fails the floor test and ends up
    // reported as a version that does not exist.
    if (version && *version >= 1 && *version <= 1e9 && std::floor(*version) == *version) {
        launch.version = static_cast<int>(*version);
        shown = readStrategy(store, userId, strategyId, launch.version);
        if (!shown) throw http::HttpError(404, ids::texts::unknownStrategy);
    }
    // Two levels can be empty: the outer one when the version field was unusable and nothing was
    // read, the inner one when the strategy was found without that version.
    if (!shown || !shown->shown) {
        issues.push_back({"version", "Cette version n'existe pas."});
    } else {
        const auto market = shown->shown->rules.value("market", std::string());
        if (!market::findMarket(market))
            issues.push_back(
                {"version", "Le marché « " + market + " » n'a pas d'historique dans le moteur."});
    }

    const auto years = finiteNumber(body, "years");
    if (!years) {
        issues.push_back({"years", "Choisis une période."});
    } else if (shown && shown->shown) {
        // The periods on offer depend on the version's rules, so they are compared only once a
        // version was found. Without one, the version issue is already in the list and blocks the
        // launch.
        const auto offered = offeredYears(shown->shown->rules, nowMs);
        // The tolerance absorbs rounding in fractional years, which may not compare equal after
        // passing through JSON.
        const bool ok = std::any_of(offered.begin(), offered.end(),
                                    [&](double y) { return std::abs(y - *years) < 1e-9; });
        if (!ok) issues.push_back({"years", "Cette période n'est pas proposée pour ce marché."});
    }
    const auto capital = finiteNumber(body, "capital");
    if (!capital || *capital < kMinCapital || *capital > kMaxCapital)
        issues.push_back({"capital", "Le capital fictif va de 100 à 100 000 000 USDC."});
    const auto verification = finiteNumber(body, "verificationPct");
    // Zero is allowed and means no verification part. 100 is refused because nothing of the period
    // would remain outside the verification.
    if (!verification || *verification < 0 || *verification >= 100)
        issues.push_back({"verificationPct",
                          "La vérification est une part de la période, de 0 à moins de 100 %."});
    // Past this check the three optionals hold values, because an empty one has added an issue.
    // That is what makes the dereferences below valid.
    if (!issues.empty())
        throw http::HttpError(422, "Ces réglages ne conviennent pas à un backtest.", issues);
    launch.request = {*years, *capital, *verification};
    return launch;
}

}  // namespace

void install(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    // The queue is handed to the areas object because the handlers and workers capture it by
    // reference and go on using it after this function returns.
    auto& queue = a.own<RunQueue>();
    const http::RouteOptions small{.maxBody = 4096};

    r.post("/api/rules/strategies/{id:strategy}/runs", small,
           [&store, &clock, &queue](const http::Request& req) {
               const auto id = std::string(req.param("id"));
               const auto& user = req.user().value;
               // Comes before the body is validated, so an unknown strategy answers 404 even when
               // the settings are wrong too.
               if (!readStrategy(store, user, id))
                   throw http::HttpError(404, ids::texts::unknownStrategy);
               const auto launch = readLaunch(store, user, id, req.object(), clock.nowMs());
               // A backtested version is frozen: the run must always name the rules it replayed.
               if (!lockVersion(store, user, id, launch.version, clock.nowMs()))
                   throw http::HttpError(404, ids::texts::unknownStrategy);
               // The run is created only after the lock succeeded, so a refused lock leaves no run
               // behind.
               const auto created =
                   createRun(store, id, launch.version, launch.request, clock.nowMs());
               // Pushed after the run is stored, because a worker may pop the id at once and looks
               // the run up by it.
               queue.push(created.id);
               // Read again instead of answering with the created record: a worker may have moved
               // the run on already, and this read applies the user scope. If the strategy became
               // unreadable in between, the answer is 404 although the run is queued.
               const auto run = readRun(store, user, id, created.id);
               if (!run) throw http::HttpError(404, ids::texts::unknownStrategy);
               return http::Response::json(runJson(*run));
           });

    r.get("/api/rules/strategies/{id:strategy}/runs/{run:run}", {},
          [&store](const http::Request& req) {
              const auto id = std::string(req.param("id"));
              const auto runId = std::string(req.param("run"));
              const auto run = readRun(store, req.user().value, id, runId);
              if (!run) throw http::HttpError(404, ids::texts::unknownRun);
              return http::Response::json(runJson(*run));
          });

    r.post("/api/rules/strategies/{id:strategy}/runs/{run:run}/delete", small,
           [&store](const http::Request& req) {
               const auto id = std::string(req.param("id"));
               const auto runId = std::string(req.param("run"));
               req.object();
               // Each listed outcome returns or throws, so the throw after the switch is reached
               // only by a value outside the enum.
               switch (deleteRun(store, req.user().value, id, runId)) {
                   case Deletion::deleted:
                       return http::Response::json({{"deleted", true}});
                   case Deletion::unknown:
                       throw http::HttpError(404, ids::texts::unknownRun);
                   case Deletion::running:
                       throw http::HttpError(
                           409, "Ce backtest est en cours : il se supprime une fois fini.");
               }
               throw std::logic_error("runs: unknown deletion outcome");
           });

    installRunWorkers(a, queue);
}

}  // namespace tavro::rules::runs
