/*
 * Drives the routines API and its service through creation, scheduling, alerts and trial reports
 * on a hand-moved clock. Requests go through the same routes a client uses, while scheduled runs
 * and alerts advance when a test moves the clock and then calls tick(), in that order. Expected
 * prices are read from the simulated candles instead of being written down, so the figures follow
 * the generator. One test skips the service and calls the alert measure directly, passing its
 * memory from one call to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "market/candle_series.h"
#include "market/interval.h"
#include "market/market_directory.h"
#include "routines/alert_watch.h"
#include "routines/market_figures.h"
#include "routines/routine_schedule.h"
#include "routines/routines_area.h"
#include "support/engine_fixture.h"

namespace tavro::routines {
namespace {

using nlohmann::json;

// Monday 1 June 2026, 10:00 UTC.
constexpr std::int64_t kStart = 1'780'308'000'000;

// A valid body that the tests alter one part at a time, so a refusal can be put down to the
// altered part. With all seven days ticked, 08:00 in Paris falls once a day, at 06:00 UTC in June.
json briefBody() {
    return {{"name", "Brief du matin"},
            {"template", "brief_time"},
            {"trigger", {{"kind", "schedule"}, {"time", "08:00"}, {"days", {0, 1, 2, 3, 4, 5, 6}},
                         {"timeZone", "Europe/Paris"}}},
            {"assets", {"BTC", "ETH"}},
            {"blocks", {"summary", "variations", "volatility"}},
            {"channels", {"app"}},
            {"notify", true},
            {"length", "short"}};
}

class RoutinesRoutes : public support::EngineFixture {
  protected:
    RoutinesRoutes() : EngineFixture(kStart) {}
    void plugIn(app::Areas& areas) override {
        // install() returns a reference to the service; the fixture keeps its address, without
        // owning it, so that tests can call tick() themselves.
        service_ = &install(areas, {.maxRoutines = 3, .maxRunsPerDay = 50, .buildMs = 3000, .trialHoldMs = 0}, false);
    }
    std::string create(const json& body) {
        const auto a = call("POST", "/api/routines/routines", body.dump());
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["routine"]["id"];
    }
    // The tests below read this list as newest first: list[0] is the latest run.
    json reports() { return call("GET", "/api/routines/reports?limit=100").body["reports"]; }
    RoutineService* service_ = nullptr;
};

TEST_F(RoutinesRoutes, EachProblemHasItsPath) {
    struct Case {
        const char* path;
        json patch;  // merged into the trigger when it has "trigger.", else into the body
        const char* message;
    };
    // Several numbers sit just outside their range: 181 minutes for a maximum of 180, 0.4 % for a
    // minimum of 0.5, 14 and 10081 minutes around 15 to 10080. List problems carry the index of
    // the bad entry, so days {1, 7} is reported at trigger.days.1. The chosen price fails on
    // "assets" because the base body has two markets.
    const std::vector<Case> cases = {
        {"name", {{"name", "   "}}, "Donne un nom à la routine."},
        {"template", {{"template", "nope"}}, "Modèle de routine inconnu."},
        {"trigger.time", {{"trigger", {{"time", "8:00"}}}}, "Choisis une heure, au format HH:MM."},
        {"trigger.days", {{"trigger", {{"days", json::array()}}}}, "Choisis au moins un jour."},
        {"trigger.days.1", {{"trigger", {{"days", {1, 7}}}}}, "Jour de la semaine inconnu."},
        {"trigger.timeZone", {{"trigger", {{"timeZone", "../../etc/passwd"}}}}, "Ce fuseau horaire est inconnu."},
        {"trigger.timeZone", {{"trigger", {{"timeZone", "Mars/Olympus"}}}}, "Ce fuseau horaire est inconnu."},
        {"trigger.minutesBefore",
         {{"trigger", {{"kind", "session"}, {"session", "london"}, {"minutesBefore", 181}}}},
         "Un nombre entier de minutes, de 0 à 180."},
        {"trigger.thresholdPct",
         {{"trigger", {{"kind", "move"}, {"thresholdPct", 0.4}, {"windowMinutes", 60}, {"cooldownMinutes", 60}}}},
         "Un seuil de 0,5 % à 50 %."},
        {"trigger.cooldownMinutes",
         {{"trigger", {{"kind", "move"}, {"thresholdPct", 50}, {"windowMinutes", 60}, {"cooldownMinutes", 14}}}},
         "Un nombre entier de minutes, de 15 à 10 080 (une semaine)."},
        {"trigger.cooldownMinutes",
         {{"trigger", {{"kind", "funding"}, {"thresholdPct", 0.01}, {"cooldownMinutes", 10081}}}},
         "Un nombre entier de minutes, de 15 à 10 080 (une semaine)."},
        {"trigger.thresholdPct",
         {{"trigger", {{"kind", "funding"}, {"thresholdPct", 1.5}, {"cooldownMinutes", 60}}}},
         "Un seuil par heure de 0,0005 % à 1 %."},
        {"trigger.price",
         {{"trigger", {{"kind", "level"}, {"level", "price"}, {"price", "0"}, {"cooldownMinutes", 60}}}},
         "Écris le prix à surveiller, par exemple 81 840 ou 0,5."},
        {"assets",
         {{"trigger", {{"kind", "level"}, {"level", "price"}, {"price", "81840"}, {"cooldownMinutes", 60}}}},
         "Un prix choisi vaut pour un seul marché : garde-n'en qu'un."},
        {"assets", {{"assets", json::array()}}, "Choisis au moins un marché."},
        {"assets.1", {{"assets", {"BTC", "NOPE"}}}, "« NOPE » n'est pas un marché perpétuel d'Hyperliquid."},
        {"blocks", {{"blocks", json::array()}}, "Coche au moins un bloc."},
        {"blocks.0", {{"blocks", {"strategies"}}}, "Le bloc « Mes stratégies » n'est pas encore proposé."},
        {"channels.1", {{"channels", {"app", "telegram"}}}, "Ce canal n'est pas encore proposé."},
        {"length", {{"length", "long"}}, "Longueur inconnue."},
    };
    for (const auto& c : cases) {
        auto body = briefBody();
        for (const auto& [k, v] : c.patch.items()) {
            // Trigger keys are merged one by one so that the patch keeps the base time zone and
            // days. Replacing the whole trigger would bring in other problems than the one being
            // tested.
            if (k == "trigger")
                for (const auto& [tk, tv] : v.items()) body["trigger"][tk] = tv;
            else
                body[k] = v;
        }
        const auto a = call("POST", "/api/routines/routines", body.dump());
        ASSERT_EQ(a.status, 422) << c.path;
        bool found = false;
        // Path and message must match on the same issue. Further issues are tolerated, since
        // changing the kind of trigger can make other fields wrong too.
        for (const auto& i : a.body["issues"])
            found = found || (i["path"] == c.path && i["message"] == c.message);
        EXPECT_TRUE(found) << c.path << " " << a.body.dump();
    }
    // The limits of each range are accepted.
    auto edge = briefBody();
    // Here the trigger is replaced as a whole, so no time or days remain from the schedule: a move
    // trigger is accepted without them.
    edge["trigger"] = {{"kind", "move"}, {"thresholdPct", 50}, {"windowMinutes", 1440},
                       {"cooldownMinutes", 10080}, {"timeZone", "Etc/GMT+5"}};
    EXPECT_EQ(call("POST", "/api/routines/routines", edge.dump()).status, 200);
    // The first request took the upper limits, 50 % and 10080 minutes; this one takes the lower
    // limits, 15 minutes and 0.5 %.
    edge["trigger"]["cooldownMinutes"] = 15;
    edge["trigger"]["thresholdPct"] = 0.5;
    EXPECT_EQ(call("POST", "/api/routines/routines", edge.dump()).status, 200);
}

TEST_F(RoutinesRoutes, RoutinesBelongToTheirOwner) {
    const auto id = create(briefBody());
    EXPECT_EQ(id.size(), 14u);
    EXPECT_EQ(call("GET", "/api/routines/routines", "", "bob").body["routines"].size(), 0u);
    // Another user's routine gives the same 404 as the unknown id on the next line, so the answer
    // does not reveal that it exists.
    EXPECT_EQ(call("POST", "/api/routines/routines/" + id + "/pause", "{}", "bob").status, 404);
    EXPECT_EQ(call("POST", "/api/routines/routines/st_1/pause", "{}").status, 404);
    const auto paused = call("POST", "/api/routines/routines/" + id + "/pause", "{}");
    EXPECT_FALSE(paused.body["routine"]["enabled"].get<bool>());
    EXPECT_TRUE(paused.body["nextRunMs"].is_null());
    create(briefBody());
    create(briefBody());
    // The limit is 3 routines and the paused one still counts: one paused plus two new ones fill
    // it, and the fourth is refused.
    EXPECT_EQ(call("POST", "/api/routines/routines", briefBody().dump()).status, 409);
    EXPECT_EQ(call("POST", "/api/routines/routines/" + id + "/delete", "{}").body["deleted"], id);
    // The plus sign must be sent as %2B to arrive as a plus. With %20 the name holds a space,
    // which is no known zone.
    EXPECT_EQ(call("GET", "/api/routines/day?zone=Etc/GMT%2B5").body["zone"], "Etc/GMT+5");
    EXPECT_EQ(call("GET", "/api/routines/day?zone=Etc/GMT%205").status, 422);
}

TEST_F(RoutinesRoutes, RunsThatFellWhileStoppedAreMissedNotCaughtUp) {
    const auto id = create(briefBody());
    // This tick happens at 10:00 UTC on 1 June, after that day's 06:00 UTC slot, so the first run
    // to fall due is the one of 2 June.
    service_->tick();
    // Stopped for two days: 08:00 Paris fell twice (2 and 3 June, 06:00 UTC).
    clock_.advance(2 * kDayMs);
    service_->tick();
    auto list = reports();
    ASSERT_EQ(list.size(), 2u);
    for (const auto& r : list) {
        EXPECT_EQ(r["kind"], "missed");
        EXPECT_EQ(r["routineId"], id);
    }
    // Two days after kStart is 3 June at 10:00 UTC; four hours earlier is 06:00, the later of the
    // two missed slots.
    EXPECT_EQ(list[0]["firedBy"]["scheduledMs"], kStart + 2 * kDayMs - 4 * kHourMs);
    // Running on time, the next one is a real run that is done once built.
    clock_.set(kStart + 3 * kDayMs - 4 * kHourMs - 1000);
    service_->tick();
    clock_.advance(2000);
    service_->tick();
    list = reports();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["kind"], "run");
    EXPECT_EQ(list[0]["status"], "running");
    // Matches the buildMs of 3000 given to install(): the report stays "running" until that time
    // has passed and a tick has noticed it.
    clock_.advance(3000);
    service_->tick();
    // The report is fetched again by id because the list was read before the build ended and still
    // says "running".
    const auto done = call("GET", "/api/routines/reports/" + list[0]["id"].get<std::string>()).body["report"];
    EXPECT_EQ(done["status"], "done");
    EXPECT_EQ(done["blocks"][0]["id"], "summary");
    EXPECT_EQ(done["aiCalls"], 1);
    // The run that took place does not add to the two missed ones.
    EXPECT_EQ(call("GET", "/api/routines/routines").body["routines"][0]["stats"]["missed30"], 2);
}

// A minute where BTC is at least 1 % away from its price 24 h before, and stays so 5 and 16
// minutes later, found by reading the candles.
std::int64_t beyondMinute(double& threshold) {
    const auto* btc = market::findMarket("BTC");
    for (std::int64_t t = kStart; t < kStart + 60 * kDayMs; t += kHourMs) {
        double least = 1e9;
        // The three offsets are the moments the alert test ticks around: the first firing, the
        // middle of the 15-minute pause, and just after it.
        for (std::int64_t dt : {0, 5, 16}) {
            const auto at = t + dt * kMinuteMs;
            least = std::min(least, std::abs(changePct(*closeBefore(*btc, at - kDayMs), *closeBefore(*btc, at))));
        }
        if (least >= 1) {
            // Rounding down to one decimal keeps the threshold at or under the smallest of the
            // three moves. A least move of 1.37 % gives 1.3 %, so the market is beyond it at each
            // of the three moments.
            threshold = std::floor(least * 10) / 10;
            return t;
        }
    }
    return 0;
}

TEST_F(RoutinesRoutes, AlertPausesThenFiresWhenStillBeyond) {
    double threshold = 0;
    const auto at = beyondMinute(threshold);
    ASSERT_NE(at, 0);
    clock_.set(at);
    auto body = briefBody();
    body["trigger"] = {{"kind", "move"}, {"thresholdPct", threshold}, {"windowMinutes", 1440},
                       {"cooldownMinutes", 15}, {"timeZone", "UTC"}};
    body["assets"] = {"BTC"};
    create(body);
    clock_.advance(1000);
    service_->tick();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0]["firedBy"]["kind"], "move");
    auto watch = call("GET", "/api/routines/watch").body;
    EXPECT_TRUE(watch["alerts"][0]["markets"][0]["beyond"].get<bool>());
    // The pause counts from the tick that fired, one second after the minute, not from the minute
    // itself.
    EXPECT_EQ(watch["alerts"][0]["pauseUntilMs"], at + 1000 + 15 * kMinuteMs);
    clock_.set(at + 5 * kMinuteMs);
    service_->tick();
    EXPECT_EQ(reports().size(), 1u) << "no report during the pause";
    // The pause ends 15 minutes and 1 second after the start, so a tick at 15 minutes exactly
    // would still be silent. Sixteen is the first whole minute past it.
    clock_.set(at + 16 * kMinuteMs);
    service_->tick();
    EXPECT_EQ(reports().size(), 2u) << "still beyond at the end of the pause";
}

TEST(AlertWatch, LevelCrossedDuringThePauseFiresAfterIt) {
    // A chosen price between two minutes' closes: crossed from one to the other.
    const auto* btc = market::findMarket("BTC");
    // Looks for the first pair of neighbouring minutes with different closes, since a level can be
    // crossed only if the price moves.
    std::int64_t t = kStart;
    while (*closeBefore(*btc, t) == *closeBefore(*btc, t + kMinuteMs)) t += kMinuteMs;
    const auto a = *closeBefore(*btc, t), b = *closeBefore(*btc, t + kMinuteMs);
    Settings s;
    s.assets = {"BTC"};
    s.trigger.kind = "level";
    s.trigger.level = "price";
    // With whole-number closes the halving rounds down, which on a fall could land on the second
    // close. From 101 to 100, 201 / 2 gives 100, and adding 1 puts the level at 101, so the new
    // close is strictly below it.
    s.trigger.price = priceText(*btc, (a + b) / 2 + (a < b ? 0 : 1));
    // With no memory yet, the first measure cannot tell a crossing: it notes which side the price
    // is on and stays silent.
    const auto first = measureAlert(s, t, json(), false);
    EXPECT_FALSE(first.fired);
    // Crossed while paused: nothing, and the side before the pause is kept.
    const auto paused = measureAlert(s, t + kMinuteMs, first.memory, true);
    EXPECT_FALSE(paused.fired);
    // Same minute and same price as the paused call. The alert can fire only because the memory
    // still holds the side seen before the pause; had the paused call stored the new side, the
    // crossing would be lost.
    const auto after = measureAlert(s, t + kMinuteMs, paused.memory, false);
    ASSERT_TRUE(after.fired);
    EXPECT_EQ((*after.fired)["level"]["direction"], b > a ? "up" : "down");
}

TEST_F(RoutinesRoutes, ReportFiguresMatchTheCandles) {
    const auto id = create(briefBody());
    auto body = briefBody();
    body["blocks"] = {"variations", "key_levels", "volatility", "funding", "summary"};
    body["assets"] = {"BTC"};
    body["length"] = "detailed";
    const auto trial = call("POST", "/api/routines/trial", body.dump());
    ASSERT_EQ(trial.status, 200) << trial.body.dump();
    const auto& r = trial.body["report"];
    EXPECT_TRUE(r["trial"].get<bool>());
    EXPECT_EQ(r["status"], "done");
    const auto* btc = market::findMarket("BTC");
    const auto m1 = *market::parseInterval("1m");
    const auto d1 = *market::parseInterval("1d");
    const auto h1 = *market::parseInterval("1h");
    // Takes the close of the last one-minute candle before the given end, the reference for the
    // 1-hour and 7-day changes.
    const auto close1m = [&](std::int64_t end) { return market::candles(*btc, m1, end, 1).back().close; };
    const auto now = close1m(kStart);
    auto pct = [](double from, double to) { return pctText((to / from - 1) * 100); };
    std::map<std::string, json> blocks;
    for (const auto& b : r["blocks"]) blocks[b["id"]] = b;
    const auto& v = blocks["variations"]["rows"][0];
    EXPECT_EQ(v["price"], priceText(*btc, now));
    EXPECT_EQ(v["change1hPct"], pct(close1m(kStart - kHourMs), now));
    EXPECT_EQ(v["change7dPct"], pct(close1m(kStart - 7 * kDayMs), now));
    // The end is exclusive: asking for one hourly candle up to 23 hours ago returns the one that
    // opened 24 hours ago, as the next check confirms. Its close is the reference for the 24-hour
    // change.
    const auto prevDay = market::candles(*btc, h1, kStart - 23 * kHourMs, 1).back();
    EXPECT_EQ(prevDay.t, kStart - 24 * kHourMs);
    EXPECT_EQ(v["change24hPct"], pct(prevDay.close, now));
    // Key levels: the previous UTC day and today's open.
    const auto days = market::candles(*btc, d1, kStart, 16);
    // The last daily candle is today's, still forming at 10:00 UTC, so yesterday is the one before
    // it.
    const auto& yesterday = days[days.size() - 2];
    EXPECT_EQ(yesterday.t, kStart - 10 * kHourMs - kDayMs);
    const auto& k = blocks["key_levels"]["rows"][0];
    EXPECT_EQ(k["previousDayHigh"], priceText(*btc, yesterday.high));
    EXPECT_EQ(k["previousDayLow"], priceText(*btc, yesterday.low));
    EXPECT_EQ(k["dayOpen"], priceText(*btc, days.back().open));
    EXPECT_EQ(k["weekOpen"], priceText(*btc, days.back().open)) << "a Monday";
    // ATR(14) of the completed days, in % of the price.
    double tr = 0;
    // Of the 16 days read, indexes 1 to 14 are averaged. Index 0 serves only as the previous close
    // of the first, and index 15, today, is left out because it is not finished.
    for (std::size_t i = days.size() - 15; i + 1 < days.size(); ++i) {
        const double pc = static_cast<double>(days[i - 1].close);
        // The true range also counts a gap from the previous close. With a high of 105, a low of
        // 101 and a previous close of 98, the three distances are 4, 7 and 3, so the day counts
        // for 7.
        tr += std::max({double(days[i].high - days[i].low), std::abs(days[i].high - pc), std::abs(days[i].low - pc)});
    }
    const double atrPct = tr / 14 / static_cast<double>(now) * 100;
    const auto& vol = blocks["volatility"]["rows"][0];
    EXPECT_EQ(vol["averageRangePct"], pctText(atrPct));
    // Today's range is taken against today's open, whereas the average is taken against the
    // current price. Swapping the two bases would change the printed digits.
    const double todayPct = double(days.back().high - days.back().low) / double(days.back().open) * 100;
    EXPECT_EQ(vol["todayRangePct"], pctText(todayPct));
    // Today's range as a share of the average one, without decimals: 1.5 % today against an
    // average of 3 % prints as 50.
    EXPECT_EQ(vol["todayVsAveragePct"], pctText(todayPct / atrPct * 100, 0));
    // The summary keeps only the blocks' numbers, five lines at most for a detailed report.
    const auto& lines = blocks["summary"]["lines"];
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 5u);
    EXPECT_EQ(r["aiCalls"], 1);
    EXPECT_EQ(r["aiCostUsd"], 0);
    // The trial is neither kept nor sent, but counted.
    EXPECT_EQ(reports().size(), 0u);
    EXPECT_EQ(call("GET", "/api/routines/limits").body["runsToday"], 1);
    (void)id;
}

}  // namespace
}  // namespace tavro::routines
