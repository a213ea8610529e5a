/*
 * Measures each market of an alert at one minute and picks at most one to fire. measureAlert takes
 * prices and funding from the market figures, compares them with the trigger, and records an entry
 * per known market whether or not it fires. Move and funding alerts depend on the present figures
 * alone; level alerts also compare the side of each level with the side in the memory passed in,
 * so the returned memory must be handed back at the next call.
 */
#include "routines/alert_watch.h"

#include <cmath>

#include "decimal/decimal.h"
#include "market/market_directory.h"
#include "routines/market_figures.h"

namespace tavro::routines {
namespace {

using nlohmann::json;

std::string windowLabel(int minutes) {
    return minutes == 15 ? "15 min" : minutes == 60 ? "1 h" : minutes == 240 ? "4 h" : "24 h";
}

struct LevelPoint {
    std::string id, label;
    std::int64_t value;
};

// Gives the levels to compare with the price, all in ticks. A chosen price that can't be parsed or
// rescaled, or a past candle that is absent, gives no level, and the caller then has nothing to
// compare.
std::vector<LevelPoint> watchedLevels(const market::MarketSpec& m, const Trigger& t,
                                      std::int64_t at, std::int64_t price) {
    std::vector<LevelPoint> out;
    if (t.level == "price") {
        const auto d = decimal::Decimal::parse(t.price.value_or(""));
        // Units at the market's own decimals are ticks: "2.5" on a market with 2 price decimals
        // becomes 250.
        const auto ticks = d ? d->rescaled(m.priceDecimals) : std::nullopt;
        if (ticks) out.push_back({"price", "Prix choisi", ticks->units()});
        return out;
    }
    const auto l = levels(m, at, price);
    auto add = [&](const char* id, const char* label, const std::optional<std::int64_t>& v) {
        if (v) out.push_back({id, label, *v});
    };
    if (t.level == "day") {
        add("previous_day_high", "Plus haut de la veille", l.previousDayHigh);
        add("previous_day_low", "Plus bas de la veille", l.previousDayLow);
    } else if (t.level == "week") {
        add("previous_week_high", "Plus haut de la semaine précédente", l.previousWeekHigh);
        add("previous_week_low", "Plus bas de la semaine précédente", l.previousWeekLow);
    } else {
        add("week_open", "Ouverture de la semaine", l.weekOpen);
    }
    return out;
}

}  // namespace

AlertMeasure measureAlert(const Settings& s, std::int64_t at, const json& memory, bool paused) {
    AlertMeasure out;
    // A paused call starts from the old memory so that the earlier sides survive. An active call
    // starts empty and writes back what it sees, which drops the entries of levels no longer
    // watched, such as those of a market taken out of the settings.
    out.memory = paused && memory.is_object() ? memory : json::object();
    const auto& t = s.trigger;
    // Below any real score, so the first market that qualifies is taken, even a level crossing
    // where the price sits exactly on the level and the distance is 0. Later markets must score
    // strictly more, so a tie keeps the earlier one.
    double furthest = -1;
    for (const auto& code : s.assets) {
        const auto* m = market::findMarket(code);
        if (!m) continue;
        const auto price = closeBefore(*m, at);
        if (t.kind == "move") {
            const auto then = closeBefore(*m, at - static_cast<std::int64_t>(t.windowMinutes) * kMinuteMs);
            std::optional<double> pct;
            // The older price is the divisor, so it must be above zero. Without a percentage the
            // market is still listed, with a null change, and can't be beyond.
            if (price && then && *then > 0) pct = changePct(*then, *price);
            const bool beyond = pct && std::abs(*pct) >= t.thresholdPct;
            out.markets.push_back({{"asset", code},
                                   {"changePct", pct ? json(pctText(*pct)) : json(nullptr)},
                                   {"windowMinutes", t.windowMinutes},
                                   {"thresholdPct", t.thresholdPct},
                                   {"beyond", beyond},
                                   {"asOfMs", at}});
            // Scored as a multiple of the threshold: a 3 % move against a threshold of 2 scores
            // 1.5 and loses to a -4 % move, which scores 2.
            if (beyond && !paused && std::abs(*pct) / t.thresholdPct > furthest) {
                furthest = std::abs(*pct) / t.thresholdPct;
                out.fired = json{{"kind", "move"},
                                 {"label", "Variation de " + code + " sur " + windowLabel(t.windowMinutes)},
                                 {"scheduledMs", nullptr},
                                 {"move",
                                  {{"asset", code},
                                   {"changePct", pctText(*pct)},
                                   {"windowMinutes", t.windowMinutes},
                                   {"thresholdPct", t.thresholdPct},
                                   {"fromPrice", priceText(*m, *then)},
                                   {"toPrice", priceText(*m, *price)}}}};
            }
        } else if (t.kind == "funding") {
            const auto units = fundingUnitsNow(*m, at);
            // One unit is 10^-8 per hour, which is 10^-6 %: 1250 units are 0.00125 % per hour.
            const double hourlyPct = static_cast<double>(units) * 1e-6;
            const bool beyond = std::abs(hourlyPct) >= t.thresholdPct;
            const auto text = decimal::Decimal(units, 6).trimmed().text();
            out.markets.push_back({{"asset", code},
                                   {"fundingPct", text},
                                   {"thresholdPct", t.thresholdPct},
                                   {"beyond", beyond},
                                   {"asOfMs", at}});
            if (beyond && !paused && std::abs(hourlyPct) / t.thresholdPct > furthest) {
                furthest = std::abs(hourlyPct) / t.thresholdPct;
                out.fired = json{{"kind", "funding"},
                                 {"label", "Funding de " + code},
                                 {"scheduledMs", nullptr},
                                 {"funding",
                                  {{"asset", code},
                                   {"fundingPct", text},
                                   {"thresholdPct", pctText(t.thresholdPct, 4)}}}};
            }
        } else if (t.kind == "level") {
            json entry = {{"asset", code},
                          {"price", price ? json(priceText(*m, *price)) : json(nullptr)},
                          {"levels", json::array()},
                          {"asOfMs", at}};
            if (!price) {
                out.markets.push_back(entry);
                continue;
            }
            for (const auto& l : watchedLevels(*m, t, at, *price)) {
                entry["levels"].push_back(
                    {{"id", l.id},
                     {"label", l.label},
                     {"value", priceText(*m, l.value)},
                     {"distancePct", pctText(changePct(*price, l.value))}});
                // A price equal to the level counts as above it, so touching a level from below is
                // a crossing.
                const int side = *price >= l.value ? 1 : -1;
                const auto key = code + "|" + l.id;
                const auto before = memory.is_object() ? memory.find(key) : memory.end();
                // The level's value must be unchanged too: when a new day or week moves a level,
                // the old side says nothing about the new value, and comparing them would report a
                // crossing that the price never made. The type test comes first, so the iterator
                // is not read when memory is not an object.
                const bool sameLevel = memory.is_object() && before != memory.end() &&
                                       before->at("value").get<std::int64_t>() == l.value;
                if (!paused) {
                    // With 100 remembered at side -1 and a price of 101 now, the side is 1 and the
                    // alert fires "up". The distance, 1 % here, ranks it against the other
                    // crossings of this call.
                    if (sameLevel && before->at("side").get<int>() != side) {
                        const double d = std::abs(changePct(l.value, *price));
                        if (d > furthest) {
                            furthest = d;
                            out.fired = json{{"kind", "level"},
                                             {"label", code + " franchit : " + l.label},
                                             {"scheduledMs", nullptr},
                                             {"level",
                                              {{"asset", code},
                                               {"levelId", l.id},
                                               {"label", l.label},
                                               {"value", priceText(*m, l.value)},
                                               {"price", priceText(*m, *price)},
                                               {"direction", side > 0 ? "up" : "down"}}}};
                        }
                    }
                    // Stored whether or not it fired, so one crossing is reported once and the
                    // price must cross back before this level can fire again.
                    out.memory[key] = {{"value", l.value}, {"side", side}};
                } else if (!sameLevel) {
                    // A level that changed during the pause (a new day) starts from here.
                    out.memory[key] = {{"value", l.value}, {"side", side}};
                }
            }
            out.markets.push_back(entry);
        }
    }
    return out;
}

}  // namespace tavro::routines
