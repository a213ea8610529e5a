/*
 * Fills a user's library with sample strategies built from the templates, and offers this as a
 * command-line tool. seedLibrary goes through the same store calls as real use, so the samples are
 * validated and numbered like any others. For each strategy the order is fixed: create it, save
 * its versions, then trash it if wanted, since saveVersion refuses a strategy in the trash. A
 * local clock gives each step its own time in the past.
 */
#include "strategies/library/strategy_seed.h"

#include <ostream>

#include "app/areas.h"
#include "ids/user_id.h"
#include "rules/intervals.h"
#include "strategies/library/strategy_store.h"
#include "strategies/library/templates.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

constexpr std::int64_t kHour = 3600 * 1000;

// Answers a copy of the template's rules, so callers can edit it without changing the shared
// template. An unknown id is a programming error, hence logic_error.
json templateRules(const std::string& id, const std::string& timeframe) {
    for (const auto& t : templates())
        if (t.id == id) {
            auto rules = t.rules;
            if (!timeframe.empty()) rules["timeframe"] = timeframe;
            return rules;
        }
    throw std::logic_error("rules: no template " + id);
}

}  // namespace

std::vector<std::string> seedLibrary(store::Store& store, const std::string& userId,
                                     std::int64_t nowMs, const std::string& timeframe) {
    std::vector<std::string> ids;
    // Starts 30 days back, and each next() moves 6 hours on before answering. The 14 calls below
    // cover 84 hours, or 3.5 days, so the last one, the trashing, falls 26.5 days before `nowMs`.
    // The trash delay counts from that moment; adding steps or widening the gap shifts it.
    std::int64_t at = nowMs - 30 * 24 * kHour;
    auto next = [&] { return at += 6 * kHour; };

    // Systematic, two locked versions: the second risks less.
    auto rules = templateRules("rsi-rebound", timeframe);
    ids.push_back(createStrategy(store, userId, rules["name"].get<std::string>(), next()));
    saveVersion(store, userId, ids.back(), rules, "", true, next());
    // The version just saved is locked, so saving again creates version 2 instead of rewriting
    // version 1.
    rules["sizing"]["riskPct"] = 0.5;
    saveVersion(store, userId, ids.back(), rules, "Moitié moins de risque par trade.", true,
                next());

    // Systematic, its latest version still a draft.
    rules = templateRules("ema-cross", timeframe);
    ids.push_back(createStrategy(store, userId, rules["name"].get<std::string>(), next()));
    saveVersion(store, userId, ids.back(), rules, "", true, next());
    // Removes the second entry (indexes start at 0), so the template must keep at least two.
    rules["entries"].erase(1);
    saveVersion(store, userId, ids.back(), rules, "Sans les ventes.", false, next());

    // Hybrid: a judgement beside numeric conditions.
    rules = templateRules("donchian-breakout", timeframe);
    rules["name"] = "Cassure sans annonce";
    // Appended to the first entry's existing conditions, which stay; the discretionary sample
    // below replaces them instead.
    rules["entries"][0]["when"].push_back(
        {{"judgment", "Pas d'annonce macroéconomique majeure dans la journée"}});
    ids.push_back(createStrategy(store, userId, rules["name"].get<std::string>(), next()));
    saveVersion(store, userId, ids.back(), rules, "", true, next());

    // Discretionary: every entry is a judgement.
    rules = templateRules("macd-trend", timeframe);
    // Renamed in the rules before creation, so that the strategy's row and its rules carry the
    // same name.
    rules["name"] = "Lecture de structure";
    rules["entries"][0]["when"] =
        json::array({{{"judgment", "Le prix revient tester un support de structure"}},
                     {{"judgment", "Une bougie de rejet se forme sur ce support"}}});
    ids.push_back(createStrategy(store, userId, rules["name"].get<std::string>(), next()));
    saveVersion(store, userId, ids.back(), rules, "", true, next());

    // Under construction: no version yet.
    ids.push_back(createStrategy(store, userId, "Idée du dimanche", next()));

    // In the trash.
    rules = templateRules("volume-breakout", timeframe);
    ids.push_back(createStrategy(store, userId, rules["name"].get<std::string>(), next()));
    saveVersion(store, userId, ids.back(), rules, "", true, next());
    trashStrategy(store, userId, ids.back(), next());
    return ids;
}

void installSeedTool(app::Areas& areas) {
    areas.tools.add(
        {"seed", "strategies"},
        "seed strategies --user ID [--timeframe TF]   adds a library of strategies of each type "
        "and "
        "status (their candles: TF, else each template's)",
        [](app::ToolContext& ctx) {
            std::string error;
            if (!ctx.args.parse({"--user", "--timeframe"}, error)) {
                ctx.err << "tavro-engine: " << error << "\n";
                return 2;
            }
            const auto user = ids::UserId::parse(ctx.args.value("--user").value_or(""));
            if (!user) {
                ctx.err << "tavro-engine: --user needs a user id (a lower-case UUID)\n";
                return 2;
            }
            const auto timeframe = ctx.args.value("--timeframe").value_or("");
            // Checked before anything is written: seedLibrary creates its first strategy before
            // saveVersion validates the rules, in separate writes, so a bad interval found there
            // would leave a strategy without a version behind.
            if (!timeframe.empty() && !intervalMs(timeframe)) {
                ctx.err << "tavro-engine: --timeframe needs a candle interval (1m ... 1d)\n";
                return 2;
            }
            // Each run creates new strategies with new ids; running the tool twice gives the user
            // two sets.
            for (const auto& id : seedLibrary(ctx.store, user->value, ctx.clock.nowMs(), timeframe))
                ctx.out << id << "\n";
            return 0;
        });
}

}  // namespace tavro::rules
