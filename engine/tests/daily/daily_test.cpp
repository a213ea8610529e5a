/*
 * Checks rounding and slot arithmetic, the states of a summary being written, the market board,
 * the agenda, the movers, the news and the watchlist. Pure functions are called directly, while
 * route tests send requests with call to an engine whose clock begins on a December Monday. Source
 * faults are injected through the command-line tools, run in process by the fixture. Statuses such
 * as writing and ready depend on how far the clock has moved between two requests, so the order of
 * advances and calls is part of those tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "daily/agenda_calendar.h"
#include "daily/daily_area.h"
#include "daily/daily_records.h"
#include "daily/daily_service.h"
#include "daily/market_snapshot.h"
#include "daily/paris_time.h"
#include "daily/summary_slots.h"
#include "daily/summary_writer.h"
#include "decimal/decimal.h"
#include "support/engine_fixture.h"

using namespace tavro;
using namespace tavro::daily;

namespace {

// Durations are in milliseconds, the unit of clock_ and of the instants below.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 3'600'000;
// Sunday 2026-03-29: Paris moves from UTC+1 to UTC+2 at 01:00 UTC.
constexpr std::int64_t kSpringChange = 1'774'746'000'000;
// Monday 2026-12-21 10:00 Paris (UTC+1).
constexpr std::int64_t kMonday = 1'797'843'600'000;

// An engine with the daily area plugged in and its clock set to Monday 10:00 Paris, inside the
// slot that began at 07:00. Tests reach the routes with call and the command-line tools with tool.
class DailyRoutes : public support::EngineFixture {
  protected:
    DailyRoutes() : EngineFixture(kMonday) {}
    void plugIn(app::Areas& areas) override { daily::install(areas); }

    // Splits the words into the command found and its arguments: if the name takes two words, as
    // in daily fault, the rest starts at --source. The words must begin with a registered command,
    // because the tool found is dereferenced at once. Both output streams are local and dropped;
    // the tool's return value is what tests check, 0 meaning success.
    int tool(std::vector<std::string> words) {
        const auto found = tools_.find(words);
        std::vector<std::string> rest(words.begin() + static_cast<long>(found.words), words.end());
        std::ostringstream out, err;
        app::ToolContext ctx{options_, *store_, clock_, app::ToolArgs(rest), out, err};
        return (*found.tool)(ctx);
    }
};

}  // namespace

TEST(DailyDirection, RoundsTheRatioToFourDecimalsHalfToEven) {
    struct Case {
        std::int64_t micros;
        Direction expected;
        const char* percent;
    };
    // Micros are millionths of the ratio, so 100 of them make 0.01 %. 50 is half a step and goes
    // to the even 0, 150 is 1.5 steps and goes to 2, 250 is 2.5 steps and also goes to 2, while
    // -51 is past the half and becomes -1.
    const Case cases[] = {
        {40, Direction::flat, "0,00\u00a0%"},
        {50, Direction::flat, "0,00\u00a0%"},
        {150, Direction::up, "+0,02\u00a0%"},
        {-50, Direction::flat, "0,00\u00a0%"},
        {-51, Direction::down, "\u22120,01\u00a0%"},
        {12'345, Direction::up, "+1,23\u00a0%"},
        {250, Direction::up, "+0,02\u00a0%"},
        {-1'000'000, Direction::down, "\u2212100,00\u00a0%"},
    };
    for (const auto& c : cases) {
        // Direction and text must round alike, or a market could be called up beside a text of
        // 0,00 %.
        EXPECT_EQ(direction(c.micros), c.expected) << c.micros;
        EXPECT_EQ(percentText(c.micros), c.percent) << c.micros;
    }
}

TEST(DailySlots, FollowParisTimeAcrossTheSpringChange) {
    // 06:59 Paris (UTC+1) on the change's day belongs to the previous evening; 07:00 is now UTC+2.
    struct Case {
        std::int64_t at;
        const char* slot;
        // A slot runs from start up to but not including next, so one millisecond before 07:00 is
        // still the evening slot.
        std::int64_t start, next;
    };
    const auto sevenSummer = kSpringChange + 4 * kHour;  // 07:00 Paris = 05:00 UTC
    // The evening slot began at 19:00 Paris, which was 18:00 UTC, seven hours before the change,
    // and ends at 05:00 UTC. It lasts 11 hours instead of 12 because the clocks skip one. Slots
    // start at 07:00, 13:00 and 19:00, so the usual gaps are 6, 6 and 12 hours.
    const Case cases[] = {
        {kSpringChange - kMinute, "2026-03-28T19", kSpringChange - 7 * kHour, sevenSummer},
        {sevenSummer - 1, "2026-03-28T19", kSpringChange - 7 * kHour, sevenSummer},
        {sevenSummer, "2026-03-29T07", sevenSummer, sevenSummer + 6 * kHour},
        {sevenSummer + 12 * kHour, "2026-03-29T19", sevenSummer + 12 * kHour,
         sevenSummer + 24 * kHour},
    };
    for (const auto& c : cases) {
        const auto s = slotAt(c.at);
        EXPECT_EQ(s.slot, c.slot) << c.at;
        EXPECT_EQ(s.startMs, c.start) << c.slot;
        EXPECT_EQ(s.nextMs, c.next) << c.slot;
    }
}

TEST_F(DailyRoutes, TheSummaryGoesFromDueThroughWritingToReadyOncePerSlot) {
    // Reading alone starts nothing: at 10:00 the 07:00 slot has no summary yet, and it is due
    // until a POST asks for it.
    const auto due = call("GET", "/api/daily/summary");
    ASSERT_EQ(due.status, 200);
    EXPECT_EQ(due.body["status"], "due");
    EXPECT_EQ(due.body["slot"], "2026-12-21T07");
    EXPECT_TRUE(due.body["summary"].is_null());

    const auto asked = call("POST", "/api/daily/summary", "{}");
    EXPECT_EQ(asked.body["status"], "writing");
    clock_.advance(1000);
    // A second user asking for the same slot starts nothing new.
    EXPECT_EQ(call("POST", "/api/daily/summary", "{}", "bob").body["status"], "writing");
    clock_.advance(DailyService::kWritingMs);
    const auto ready = call("GET", "/api/daily/summary");
    EXPECT_EQ(ready.body["status"], "ready");
    EXPECT_TRUE(ready.body["current"]);
    const auto& summary = ready.body["summary"];
    EXPECT_EQ(summary["model"], "tavro-sim-1");
    EXPECT_EQ(summary["costUsd"], 0);
    EXPECT_GE(summary["sentences"].size(), 3u);
    EXPECT_LE(summary["sentences"].size(), 6u);
    // Two POSTs from two users must lead to one model call. The count comes from the table, since
    // the responses do not show it.
    const auto calls = store_->read([](SQLite::Database& db) {
        return db.execAndGet("SELECT count(*) FROM ai_calls WHERE service = 'daily'").getInt();
    });
    EXPECT_EQ(calls, 1);

    // The next slot is due again, the old summary shown as not current.
    clock_.set(kMonday + 3 * kHour + kMinute);
    // At 13:01 Paris a new slot has begun without a summary of its own. The 07:00 text is still
    // served, and current being false marks it as old.
    const auto later = call("GET", "/api/daily/summary");
    EXPECT_EQ(later.body["status"], "due");
    EXPECT_EQ(later.body["slot"], "2026-12-21T13");
    EXPECT_FALSE(later.body["current"]);
    EXPECT_EQ(later.body["summary"]["slot"], "2026-12-21T07");
}

TEST_F(DailyRoutes, AFailedWritingWaitsForOneRetryThenFails) {
    // The fault stays in force for the whole test since nothing heals it, so the retry fails as
    // well.
    ASSERT_EQ(tool({"daily", "fault", "--source", "summary", "--error", "délai dépassé"}), 0);
    call("POST", "/api/daily/summary", "{}");
    clock_.advance(DailyService::kWritingMs);
    const auto waiting = call("GET", "/api/daily/summary");
    EXPECT_EQ(waiting.body["status"], "waiting");
    EXPECT_EQ(waiting.body["error"], "délai dépassé");
    // Nothing is asked again before the pause is over.
    EXPECT_EQ(call("POST", "/api/daily/summary", "{}").body["status"], "waiting");
    clock_.advance(DailyService::kRetryMs);
    // The fault is still set, yet the POST answers writing: a failure shows once the writing time
    // has passed. The second failure is final.
    EXPECT_EQ(call("POST", "/api/daily/summary", "{}").body["status"], "writing");
    clock_.advance(DailyService::kWritingMs);
    EXPECT_EQ(call("GET", "/api/daily/summary").body["status"], "failed");
}

TEST(DailySummaryWriter, CitesOnlyNumbersOfItsReferences) {
    const auto inputsAt = [](std::int64_t at) { return DailyService::summaryInputs(at); };
    // Several instants, so the figures vary.
    for (std::int64_t at = kMonday; at < kMonday + 48 * kHour; at += 7 * kHour + 13 * kMinute) {
        // The step of 433 minutes gives seven instants within the 48 hours and keeps each of them
        // on a whole minute.
        const auto inputs = inputsAt(at / kMinute * kMinute);
        const auto s = SimulatedSummaryModel().write("2026-12-21T07", inputs, at);
        EXPECT_EQ(checkSummary(s), "") << at;
        // Every number of the text is one the inputs hold.
        std::set<std::string> inInputs;
        // The same numbersIn reads the inputs and the sentences, so a figure takes the same form
        // on both sides.
        auto add = [&](const std::string& text) {
            for (const auto& n : numbersIn(text)) inInputs.insert(n);
        };
        for (const int n : {inputs.windowHours, inputs.counted, inputs.up, inputs.down, inputs.flat,
                            inputs.universe})
            add(std::to_string(n));
        for (const auto& q : inputs.leaders) add(percentText(q.changeMicros));
        // Either mover can be absent, hence the empty check.
        for (const auto& m : {inputs.gainer, inputs.loser}) {
            if (!m) continue;
            add(percentText(m->changeMicros));
            // Names and titles can hold digits of their own, which a sentence may repeat, so they
            // count as allowed figures.
            add(m->coin.name);
        }
        if (inputs.nextEvent) {
            add(std::to_string(parisHour(inputs.nextEvent->timeMs)));
            // Paris is a whole number of hours from UTC, so the minute can be taken from the UTC
            // time, while the hour needs parisHour.
            add(std::to_string(inputs.nextEvent->timeMs / kMinute % 60));
            add(inputs.nextEvent->forecast.value_or(""));
            add(inputs.nextEvent->name);
        }
        for (const auto& n : inputs.news) add(n.title);
        std::vector<SummarySentence> all(s.sentences);
        // The headline is held apart from the sentences but must obey the same rule.
        all.push_back(*s.headline);
        for (const auto& x : all)
            for (const auto& n : numbersIn(x.text))
                EXPECT_TRUE(inInputs.count(n)) << n << " in " << x.text;
    }
    // The check catches a figure that no reference holds, and advice.
    auto s = SimulatedSummaryModel().write("2026-12-21T07", inputsAt(kMonday), kMonday);
    s.sentences[0].text += " Le BTC vise 123456.";
    EXPECT_NE(checkSummary(s), "");
    // Written afresh, so the figure added above cannot be what fails the advice check.
    s = SimulatedSummaryModel().write("2026-12-21T07", inputsAt(kMonday), kMonday);
    s.sentences[0].text += " Achète maintenant.";
    EXPECT_NE(checkSummary(s), "");
}

TEST_F(DailyRoutes, BreadthCountsAddUpAndAgreeWithTheMarkets) {
    const auto board = call("GET", "/api/daily/board").body;
    ASSERT_FALSE(board["markets"].empty());
    int up = 0, down = 0, flat = 0, counted = 0;
    for (const auto& m : board["markets"]) {
        // Prefixed coins such as xyz:GOLD can be in a watchlist but must not appear on the board.
        EXPECT_EQ(std::string(m["coin"]).find(':'), std::string::npos);
        // A market without a 24-hour change is listed but not counted.
        if (m["change24h"].is_null()) continue;
        ++counted;
        const auto d = decimal::Decimal::parse(m["change24h"].get<std::string>());
        ASSERT_TRUE(d);
        // Six decimals turn the ratio into micros, so 0.000150 gives 150. The conditional below
        // yields one of the three counters as an lvalue, and the increment applies to that one.
        const auto micros = d->rescaled(6)->units();
        (direction(micros) == Direction::up     ? up
         : direction(micros) == Direction::down ? down
                                                : flat)++;
    }
    EXPECT_EQ(board["listed"], board["markets"].size());
    EXPECT_EQ(board["counted"], counted);
    EXPECT_EQ(board["up"], up);
    EXPECT_EQ(board["down"], down);
    EXPECT_EQ(board["flat"], flat);
    EXPECT_EQ(up + down + flat, counted);

    // A breadth over a table with a market without reference and one without volume.
    std::vector<Quote> table(4);
    // 50 micros rounds to zero and counts as flat, while 150 in the next row counts as up.
    table[0].change24h = "0.000050", table[0].changeMicros = 50, table[0].volumeCents = 1;
    table[1].change24h = "0.000150", table[1].changeMicros = 150, table[1].volumeCents = 1;
    table[2].volumeCents = 5;                                       // no reference
    // A fall of 2 % would make down 1, but without volume the market is left out, so four listed
    // give two counted.
    table[3].change24h = "-0.02", table[3].changeMicros = -20'000;  // no volume
    const auto b = breadthOf(table);
    EXPECT_EQ(b.listed, 4);
    EXPECT_EQ(b.counted, 2);
    EXPECT_EQ(b.flat, 1);
    EXPECT_EQ(b.up, 1);
    EXPECT_EQ(b.down, 0);
}

TEST_F(DailyRoutes, AgendaActualsAppearOnlyAfterTheEventTime) {
    // Find a weekday with a published indicator.
    for (int d = 0; d < 30; ++d) {
        const auto date = addDays(parisDate(kMonday), d);
        // Asked at time 0, long before the day itself, so no event may show a value yet.
        const auto events = AgendaCalendar::day(date, 0, true);
        for (const auto& e : events) {
            EXPECT_FALSE(e.actual) << "no value before its time";
            // The value may appear from the event's own millisecond on; the call further down, one
            // millisecond earlier, must still lack it.
            const auto after = AgendaCalendar::day(date, e.timeMs, true);
            const auto same = std::find_if(after.begin(), after.end(), [&](const AgendaEvent& x) {
                return x.title == e.title;
            });
            ASSERT_NE(same, after.end());
            // An event may have no value even at its time, so the source checks apply to those
            // that do.
            if (same->actual) {
                EXPECT_EQ(same->actualSource, "BLS");
                EXPECT_TRUE(webAddress(*same->actualUrl));
                EXPECT_EQ(e.country, "US");
            }
            const auto before = AgendaCalendar::day(date, e.timeMs - 1, true);
            for (const auto& x : before) {
                if (x.title == e.title) {
                    EXPECT_FALSE(x.actual);
                }
            }
        }
    }
    // Over the route, values follow the clock.
    clock_.set(kMonday + 6 * kHour);  // 16:00 Paris
    const auto agenda = call("GET", "/api/daily/agenda").body;
    EXPECT_EQ(agenda["day"], "2026-12-21");
    for (const auto& e : agenda["events"]) {
        if (!e["actual"].is_null()) {
            EXPECT_LE(e["timeMs"].get<std::int64_t>(), clock_.nowMs());
        }
    }
}

TEST_F(DailyRoutes, AFaultKeepsThePreviousReadingOrSaysNeverRead) {
    // The extra seven seconds show that readings are stamped on the whole minute: the fault is set
    // at 10:05:07 and the last reading is from 10:05:00. Three minutes later that reading is still
    // served, with the error beside it.
    clock_.advance(5 * kMinute + 7000);
    ASSERT_EQ(tool({"daily", "fault", "--source", "hyperliquid", "--error", "hors ligne"}), 0);
    clock_.advance(3 * kMinute);
    const auto board = call("GET", "/api/daily/board").body;
    EXPECT_EQ(board["error"], "hors ligne");
    EXPECT_EQ(board["fetchedMs"], (kMonday + 5 * kMinute) / kMinute * kMinute);
    EXPECT_FALSE(board["markets"].empty());

    // With never-read there is no earlier reading to fall back on, so the fields are null instead
    // of old values.
    ASSERT_EQ(tool({"daily", "fault", "--source", "coingecko", "--error", "refus", "--never-read",
                    "yes"}),
              0);
    const auto movers = call("GET", "/api/daily/movers").body;
    EXPECT_TRUE(movers["fetchedMs"].is_null());
    EXPECT_TRUE(movers["compared"].is_null());
    ASSERT_EQ(tool({"daily", "heal", "--source", "coingecko"}), 0);
    const auto healed = call("GET", "/api/daily/movers").body;
    EXPECT_EQ(healed["universe"], 100);
    EXPECT_GT(healed["excluded"], 0);
    // What is not excluded must be compared: with 8 of the 100 excluded, 92 remain.
    EXPECT_EQ(healed["compared"], 100 - healed["excluded"].get<int>());
}

TEST_F(DailyRoutes, TheWatchlistKeepsItsOrderAndRefusesWhatItCannotHold) {
    const auto first = call("GET", "/api/daily/quotes").body;
    // Nothing has been saved yet, so the defaults are served.
    EXPECT_EQ(first["coins"], first["defaults"]);
    EXPECT_EQ(first["max"], 12);

    const auto saved = call("PUT", "/api/daily/watchlist", R"({"coins":["ETH","BTC","xyz:GOLD"]})");
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body["coins"], nlohmann::json({"ETH", "BTC", "xyz:GOLD"}));
    EXPECT_EQ(saved.body["quotes"].size(), 3u);
    // Lists are kept per user: bob still sees the defaults after the other user's save.
    EXPECT_EQ(call("GET", "/api/daily/quotes", "", "bob").body["coins"], first["defaults"]);

    struct Case {
        const char* body;
        const char* path;
    };
    // The path points at the offending entry by index: in BTC, BTC the second is the duplicate, so
    // coins.1. A value that is not an array is reported on coins itself.
    const Case refused[] = {
        {R"({"coins":["BTC","BTC"]})", "coins.1"},
        {R"({"coins":["BTC","LUNA"]})", "coins.1"},  // delisted, not in the list before
        {R"({"coins":["NOPE"]})", "coins.0"},
        {R"({"coins":["bad code"]})", "coins.0"},
        {R"({"coins":"BTC"})", "coins"},
    };
    for (const auto& c : refused) {
        const auto a = call("PUT", "/api/daily/watchlist", c.body);
        EXPECT_EQ(a.status, 422) << c.body;
        EXPECT_EQ(a.body["issues"][0]["path"], c.path) << c.body;
    }
    // More than the maximum in one category.
    nlohmann::json many = nlohmann::json::array();
    for (const auto* coin :
         {"BTC", "ETH", "SOL", "HYPE", "XRP", "DOGE", "BNB", "AVAX", "LINK", "SUI", "kPEPE", "LTC"})
        many.push_back(coin);
    // Twelve coins reach the maximum and are accepted. The prefixed thirteenth added below is
    // accepted too, because the limit counts per category and not over the whole list.
    EXPECT_EQ(call("PUT", "/api/daily/watchlist", nlohmann::json{{"coins", many}}.dump()).status,
              200);
    many.push_back("xyz:GOLD");
    EXPECT_EQ(call("PUT", "/api/daily/watchlist", nlohmann::json{{"coins", many}}.dump()).status,
              200);
    // A delisted market already in the list stays and is reported missing.
    store_->write([](SQLite::Database& db) {
        // Written straight into the table because the route refuses LUNA for a list that does not
        // hold it yet. There is no WHERE clause, so each stored list changes.
        db.exec("UPDATE daily_watchlists SET coins = '[\"BTC\",\"LUNA\"]'");
    });
    // Accepted now because LUNA was already in the list. It is reported missing and has no quote,
    // so two coins give one quote.
    const auto kept = call("PUT", "/api/daily/watchlist", R"({"coins":["LUNA","BTC"]})");
    ASSERT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body["missing"], nlohmann::json({"LUNA"}));
    EXPECT_EQ(kept.body["quotes"].size(), 1u);
    // Bob has saved nothing, so the update above found no list of his and the defaults still
    // apply.
    EXPECT_EQ(call("GET", "/api/daily/quotes", "", "bob").body["coins"], first["defaults"]);
}

TEST_F(DailyRoutes, EveryLinkIsAWebAddress) {
    const auto news = call("GET", "/api/daily/news").body;
    EXPECT_TRUE(news["available"]);
    ASSERT_FALSE(news["items"].empty());
    // Set by the first English item and not cleared again, so one such item among the news is
    // enough.
    bool english = false;
    for (const auto& n : news["items"]) {
        EXPECT_TRUE(webAddress(n["url"]));
        english = english || n["language"] == "en";
    }
    EXPECT_TRUE(english);
    const auto movers = call("GET", "/api/daily/movers").body;
    for (const auto* side : {"gainers", "losers"})
        for (const auto& m : movers[side]) EXPECT_TRUE(webAddress(m["url"]));
    EXPECT_TRUE(webAddress(call("GET", "/api/daily/agenda").body["sourceUrl"]));
    // Each breaks a rule: a script scheme, no host, a scheme other than the web's, a space inside.
    for (const auto* bad : {"javascript:alert(1)", "https://", "ftp://x.y", "https://a b"})
        EXPECT_FALSE(webAddress(bad)) << bad;
    AgendaEvent e;
    // An address that fails webAddress becomes null in the JSON, so a client does not receive it
    // as a link.
    e.actualUrl = "notaurl";
    EXPECT_TRUE(agendaEventJson(e)["actualUrl"].is_null());
}
