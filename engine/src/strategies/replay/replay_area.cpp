/*
 * Serves the replay journal of a backtest run, and a written explanation of one of its trades.
 * Both routes go through journalOf, which reads the run from the store, checks that it can be
 * replayed, and then takes its journal from the shared cache or builds and keeps it. The first
 * route sends the kept body as it is; the second looks up the trade in the parsed journal, writes
 * the text and logs the call.
 */
#include "strategies/replay/replay_area.h"

#include <chrono>
#include <cmath>

#include "ai/call_log.h"
#include "ai/simulated_models.h"
#include "ai/token_count.h"
#include "app/areas.h"
#include "http/error.h"
#include "ids/path_param.h"
#include "strategies/replay/replay_cache.h"
#include "strategies/replay/replay_journal.h"
#include "strategies/replay/trade_explanation.h"

namespace tavro::rules::replay {
namespace {

using nlohmann::json;

// Shared by both routes; journalOf reads the names id and run from it.
constexpr const char* kPath = "/api/rules/strategies/{id:strategy}/runs/{run:run}/replay";

// The source travels with the journal because the explanation also needs the run's rules. The
// shared_ptr keeps the journal alive for the whole request, even if the cache drops it meanwhile.
struct Replay {
    ReplaySource source;
    std::shared_ptr<const KeptJournal> kept;
};

// The run's journal, kept or built; the run is read first, so a deleted one is unknown.
Replay journalOf(store::Store& store, ReplayCache& cache, const http::Request& req) {
    const auto id = std::string(req.param("id"));
    const auto runId = std::string(req.param("run"));
    auto source = readReplaySource(store, req.user().value, id, runId);
    if (!source) throw http::HttpError(404, ids::texts::unknownRun);
    checkReplayable(*source);
    // The cache is looked up by run id alone, without user or strategy, so the read and the check
    // above must stay ahead of it.
    auto kept = cache.find(runId);
    if (!kept) kept = cache.keep(runId, buildJournal(*source));
    return {std::move(*source), std::move(kept)};
}

// Refuses unknown keys, then accepts any JSON number with a whole value: 3 and 3.0 both give 3,
// 2.5 is refused. The type test comes first because get<double> throws on a string, and the cap of
// 1e9 keeps the cast within an int.
int readTradeNumber(const json& body) {
    for (const auto& [key, value] : body.items())
        if (key != "trade")
            throw http::HttpError(422, "Cette demande ne convient pas.",
                                  {{key, "Clé inconnue : « " + key + " »."}});
    const auto found = body.find("trade");
    if (found == body.end() || !found->is_number() || !std::isfinite(found->get<double>()) ||
        std::floor(found->get<double>()) != found->get<double>() || found->get<double>() < 1 ||
        found->get<double>() > 1e9)
        throw http::HttpError(422, "Cette demande ne convient pas.",
                              {{"trade", "Le numéro du trade est un entier à partir de 1."}});
    return static_cast<int>(found->get<double>());
}

}  // namespace

void install(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& cache = a.own<ReplayCache>();

    a.router.get(kPath, {}, [&store, &cache](const http::Request& req) {
        return http::Response::raw(journalOf(store, cache, req).kept->body, "application/json");
    });

    a.router.post(std::string(kPath) + "/explain", {.maxBody = 1024},
                  [&store, &cache, &clock](const http::Request& req) {
                      // Read before the journal, so a malformed request is refused without
                      // building one.
                      const auto n = readTradeNumber(req.object());
                      const auto replay = journalOf(store, cache, req);
                      const auto& journal = replay.kept->journal;
                      const auto& trades = journal["trades"];
                      // Trades are numbered from 1: with three trades, 3 reads index 2 and 4 is
                      // refused. The lower bound set by readTradeNumber keeps n - 1 from going
                      // below 0.
                      if (static_cast<std::size_t>(n) > trades.size())
                          throw http::HttpError(422, "Cette demande ne convient pas.",
                                                {{"trade", "Ce backtest n'a pas de trade n° " +
                                                               std::to_string(n) + "."}});
                      const auto& trade = trades[n - 1];
                      const auto started = std::chrono::steady_clock::now();
                      const auto text = explainTrade(journal, trade);
                      // In this route the prompt serves only for the input token count logged
                      // below.
                      const auto prompt = explanationPrompt(journal, trade, replay.source.rules);
                      const auto durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - started)
                                                  .count();
                      // Logged before the answer is returned, at zero cost, so an explanation that
                      // is sent has its entry in the call log.
                      store.write([&](SQLite::Database& db) {
                          ai::recordCall(db, {.userId = req.user().value,
                                              .service = "rules.replay",
                                              .task = "explain-trade",
                                              .model = ai::assistantModel,
                                              .inputTokens = ai::countTokens(prompt),
                                              .outputTokens = ai::countTokens(text),
                                              .costMicroUsd = 0,
                                              .durationMs = durationMs,
                                              .at = clock.nowMs()});
                      });
                      return http::Response::json(
                          {{"text", text}, {"model", ai::assistantModel}, {"costUsd", 0}});
                  });
}

}  // namespace tavro::rules::replay
