/*
 * Rebuilds the news and agenda blocks of a routine's report from the generators behind them and
 * compares the two item by item. The fixture fixes the clock, posts trial requests through the API
 * and indexes the returned blocks by id. The outage test declares source faults through
 * command-line tools that share the fixture's store and clock, so the clock must be set before a
 * fault is declared and again before the trial. A last, separate test checks which markets a title
 * names, with no engine running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "daily/agenda_calendar.h"
#include "daily/news_feed.h"
#include "daily/paris_time.h"
#include "daily/source_faults.h"
#include "routines/report_feeds.h"
#include "routines/routines_area.h"
#include "support/engine_fixture.h"

namespace tavro::routines {
namespace {

using nlohmann::json;

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kDay = 86'400'000;
// Monday 1 June 2026, 16:00 UTC (18:00 in Paris): the day's US figures are out.
constexpr std::int64_t kAt = 1'780'329'600'000;

// The blocks are the one part that varies between tests. BTC and ETH are fixed because
// expectedNews() searches titles for exactly those two names; changing the assets here means
// changing that search too.
json feedsBody(const json& blocks) {
    return {{"name", "Brief"},
            {"template", "brief_time"},
            {"trigger", {{"kind", "schedule"}, {"time", "08:00"}, {"days", {0, 1, 2, 3, 4}},
                         {"timeZone", "Europe/Paris"}}},
            {"assets", {"BTC", "ETH"}},
            {"blocks", blocks},
            {"channels", {"app"}},
            {"notify", true},
            {"length", "short"}};
}

class ReportFeeds : public support::EngineFixture {
  protected:
    ReportFeeds() : EngineFixture(kAt) {}
    void plugIn(app::Areas& areas) override {
        install(areas, {.maxRoutines = 3, .maxRunsPerDay = 50, .buildMs = 3000, .trialHoldMs = 0}, false);
        // tool() looks its commands up in tools_, so the fault commands have to be registered here
        // for the outage test to find them.
        daily::addFaultTools(tools_);
    }
    int tool(std::vector<std::string> words) {
        const auto found = tools_.find(words);
        // The lookup reports how many leading words form the command, and the rest become its
        // arguments. If "daily fault" matches as two words, the tool receives the list from
        // --source onwards.
        std::vector<std::string> rest(words.begin() + static_cast<long>(found.words), words.end());
        std::ostringstream out, err;
        // The tool works on the fixture's own store and clock, so what it records is there for the
        // next API call. Its printed text is dropped; callers judge by the return code.
        app::ToolContext ctx{options_, *store_, clock_, app::ToolArgs(rest), out, err};
        return (*found.tool)(ctx);
    }
    // Indexing by id frees the tests from the order of the blocks. A bad status is recorded
    // without stopping the test, and a block absent from the answer later reads as null through
    // the map's operator[].
    std::map<std::string, json> trialBlocks(const json& blocks) {
        const auto a = call("POST", "/api/routines/trial", feedsBody(blocks).dump());
        EXPECT_EQ(a.status, 200) << a.body.dump();
        std::map<std::string, json> out;
        for (const auto& b : a.body["report"]["blocks"]) out[b["id"]] = b;
        return out;
    }
    json healthSource(const std::string& id) {
        const auto a = call("GET", "/api/routines/health");
        for (const auto& s : a.body["sources"])
            if (s["id"] == id) return s;
        // Reached when no source has this id. Returning null lets the caller's lookup of "state"
        // give null as well, so its comparison fails instead of throwing.
        ADD_FAILURE() << a.status << " " << a.body.dump();
        return nullptr;
    }
};

// What the generators publish for BTC and ETH over the day before `at`, as the block should
// keep it: the crypto titles naming them (the simulated titles name them as "bitcoin" or
// "ethereum"), at most 10, and the 5 latest economy titles, newest first.
std::vector<daily::NewsItem> expectedNews(std::int64_t at, const std::string& cutSource = "",
                                          std::int64_t cutAt = 0) {
    std::vector<daily::NewsItem> market, economy;
    for (const auto& s : daily::NewsFeed::sources())
        for (auto& n : daily::NewsFeed::published(s, at - kDay, s.id == cutSource ? cutAt : at)) {
            // The search runs on a lowercase copy, since the title itself is compared with the
            // API's text and must keep its case. Economy titles are kept whether or not they name
            // a market.
            std::string lower = n.title;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (s.category == "economy")
                economy.push_back(n);
            else if (lower.find("bitcoin") != std::string::npos || lower.find("ethereum") != std::string::npos)
                market.push_back(n);
        }
    // Stable sorting settles equal times: they stay in source order, and in the final merge a
    // market title goes before an economy one. The tests compare by index, so this order counts.
    const auto newest = [](const auto& a, const auto& b) { return a.publishedMs > b.publishedMs; };
    std::stable_sort(market.begin(), market.end(), newest);
    std::stable_sort(economy.begin(), economy.end(), newest);
    // Each list is cut before the merge, so many crypto titles cannot crowd out the economy ones.
    // The result holds at most 10 + 5 = 15 items.
    market.resize(std::min<std::size_t>(market.size(), 10));
    economy.resize(std::min<std::size_t>(economy.size(), 5));
    std::vector<daily::NewsItem> all(market);
    all.insert(all.end(), economy.begin(), economy.end());
    std::stable_sort(all.begin(), all.end(), newest);
    return all;
}

TEST_F(ReportFeeds, BlocksAreWhatTheGeneratorsGiveForThePeriod) {
    auto blocks = trialBlocks({"news", "agenda", "summary"});
    const auto& news = blocks["news"];
    EXPECT_EQ(news["status"], "ok");
    const auto expected = expectedNews(kAt);
    ASSERT_EQ(news["items"].size(), expected.size()) << news.dump(1);
    // Economy titles stop at 5, so a sixth item proves that at least one market title is present.
    ASSERT_GE(expected.size(), 6u) << "the fixture must hold market and economy titles";
    // Shows that the loop met a crypto title; without it, the check on "assets" could pass by
    // never running.
    bool named = false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& item = news["items"][i];
        EXPECT_EQ(item["title"], expected[i].title);
        EXPECT_EQ(item["source"], expected[i].source);
        EXPECT_EQ(item["url"], expected[i].url);
        EXPECT_EQ(item["publishedMs"], expected[i].publishedMs);
        EXPECT_EQ(item["aiInput"], true);
        if (expected[i].category == "crypto") {
            ASSERT_TRUE(item.contains("assets")) << item.dump();
            named = true;
        }
    }
    EXPECT_TRUE(named);
    for (const auto& s : news["sources"]) EXPECT_EQ(s["asOfMs"], kAt / kMinute * kMinute);

    // Agenda: from the period's start to the end of the Paris day, US figures published once due.
    const auto& agenda = blocks["agenda"];
    EXPECT_EQ(agenda["status"], "ok");
    std::vector<daily::AgendaEvent> events;
    // The period opens on Sunday 31 May at 18:00 in Paris, so it touches two Paris dates. Sunday's
    // earlier events are filtered out, while Monday's events after kAt stay in.
    for (const auto& d : {daily::parisDate(kAt - kDay), daily::parisDate(kAt)})
        for (const auto& e : daily::AgendaCalendar::day(d, kAt, true))
            if (e.timeMs >= kAt - kDay) events.push_back(e);
    ASSERT_EQ(agenda["events"].size(), events.size()) << agenda.dump(1);
    ASSERT_FALSE(events.empty()) << "a Monday has events";
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = agenda["events"][i];
        EXPECT_EQ(e["timeMs"], events[i].timeMs);
        EXPECT_EQ(e["country"], events[i].country);
        EXPECT_EQ(e["name"], events[i].name);
        EXPECT_EQ(e["importance"], events[i].importance);
        // Forecast and previous are read without a check, so each event must carry both. The
        // actual figure alone may be absent, and the API then has to give null.
        EXPECT_EQ(e["forecast"], *events[i].forecast);
        EXPECT_EQ(e["previous"], *events[i].previous);
        EXPECT_EQ(e["actual"], events[i].actual ? json(*events[i].actual) : json(nullptr));
        EXPECT_EQ(e["source"], daily::AgendaCalendar::source);
    }
    // Titles and events give the summary no sentence: no number of theirs can reach it.
    EXPECT_TRUE(blocks["summary"]["lines"].empty()) << blocks["summary"].dump();

    EXPECT_EQ(healthSource("news")["state"], "ok");
    EXPECT_EQ(healthSource("agenda")["state"], "ok");
}

TEST_F(ReportFeeds, AFailingSourceMakesItsBlockPartialOrUnavailable) {
    // The fault has to begin in the past, so the clock goes back to 11:00 UTC to declare it, then
    // returns to 16:00 for the trial: an outage of five hours.
    clock_.set(kAt - 5 * 3'600'000);
    ASSERT_EQ(tool({"daily", "fault", "--source", "coindesk", "--error", "hors ligne"}), 0);
    // Declared as never read, the calendar has no earlier events to fall back on, hence
    // "unavailable" below. CoinDesk keeps its titles from before the fault, hence "partial".
    ASSERT_EQ(tool({"daily", "fault", "--source", "calendar", "--error", "refus", "--never-read", "yes"}), 0);
    clock_.set(kAt);
    auto blocks = trialBlocks({"news", "agenda"});
    const auto& news = blocks["news"];
    EXPECT_EQ(news["status"], "partial");
    EXPECT_NE(news["note"].get<std::string>().find("CoinDesk (simulation locale) : hors ligne"),
              std::string::npos);
    // CoinDesk gives only what it published by its last good minute.
    const auto cut = (kAt - 5 * 3'600'000 - 1) / kMinute * kMinute;
    const auto expected = expectedNews(kAt, "coindesk", cut);
    ASSERT_EQ(news["items"].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(news["items"][i]["publishedMs"], expected[i].publishedMs);
    EXPECT_EQ(blocks["agenda"]["status"], "unavailable");
    EXPECT_TRUE(blocks["agenda"]["events"].empty());
    EXPECT_EQ(healthSource("news")["state"], "ok") << "one news source out of seven";
    EXPECT_EQ(healthSource("agenda")["state"], "unavailable");
}

TEST(ReportFeedsNames, TitlesNameTheReportsMarkets) {
    struct Case {
        const char* title;
        std::vector<std::string> assets, named;
    };
    // Names come back in the order of the report's assets, as "ETH et BTC en tête" shows by giving
    // BTC first. A market outside the report is left out: the Ethereum title names nothing for a
    // report on BTC alone.
    const Case cases[] = {
        {"Bitcoin funding rates turn mixed across venues", {"ETH", "BTC"}, {"BTC"}},
        {"Le bitcoin reste au centre de l'attention des marchés", {"BTC"}, {"BTC"}},
        {"Solana developers ship a validator client update", {"SOL"}, {"SOL"}},
        {"Ethereum : la feuille de route de la prochaine mise à jour précisée", {"BTC"}, {}},
        {"Open interest climbs on perpetual exchanges", {"BTC", "ETH"}, {}},
        {"Un nouveau marché HIP-3 ouvre sur Hyperliquid", {"HYPE"}, {}},
        {"ETH et BTC en tête", {"BTC", "ETH"}, {"BTC", "ETH"}},
    };
    for (const auto& c : cases) EXPECT_EQ(marketsNamed(c.title, c.assets), c.named) << c.title;
}

}  // namespace
}  // namespace tavro::routines
