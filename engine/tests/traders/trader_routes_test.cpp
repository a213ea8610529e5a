/*
 * Drives the trader endpoints over the fixture's HTTP calls, with a direct pointer to the service
 * for the steps that no request triggers. A capture has to exist before the list has rows or an
 * analysis can start, so the tests call captureIfDue first, except where the state without one is
 * the point. Queued analyses run only while runAnalyses does, and one test gives it a thread of
 * its own. Another test compares list answers with what trendingList returns for the same user,
 * period and wallet.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/engine_fixture.h"
#include "traders/trader_service.h"
#include "traders/traders_area.h"

namespace tavro::traders {
namespace {

using nlohmann::json;

// Starting time of the fixture's clock, in milliseconds since the Unix epoch.
constexpr std::int64_t kNow = 1'797'800'000'000;  // 2026-12-21

// Installs the traders area into the engine fixture and keeps a borrowed pointer to its service.
// The area list owns the service, so the pointer must not be deleted here.
class TraderRoutes : public support::EngineFixture {
  protected:
    TraderRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override {
        // Set before install, so the value is already in the environment when the service is
        // created; the final 1 overwrites a value inherited from the shell.
        setenv("TAVRO_TRADER_UNIVERSE", "120", 1);
        // The service is the area's first object; the areas it installs own theirs after it.
        const auto before = areas.owned.size();
        install(areas);
        // The index taken before install picks out the first object that install appended,
        // whatever was there earlier. The casts turn the stored pointer into a mutable
        // TraderService, which is right only while that first object is the service.
        service_ = const_cast<TraderService*>(static_cast<const TraderService*>(areas.owned[before].get()));
    }
    TraderService* service_ = nullptr;
};

TEST_F(TraderRoutes, ListAnalyseSheetFollowAndName) {
    // With no capture yet the list still answers 200, with a null capture and no rows, rather than
    // an error.
    auto before = call("GET", "/api/traders/trending?source=hyperliquid&period=30");
    ASSERT_EQ(before.status, 200) << before.body;
    EXPECT_TRUE(before.body["capture"].is_null());
    EXPECT_TRUE(before.body["rows"].empty());

    ASSERT_TRUE(service_->captureIfDue());
    auto list = call("GET", "/api/traders/trending?source=hyperliquid&period=30&capital=500&maxLeverage=3");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.body["captureState"]["days"].size(), 120u);
    EXPECT_TRUE(list.body["progression"]["available"]);
    const auto& rows = list.body["rows"];
    ASSERT_GT(rows.size(), 50u);
    // Compares neighbours, starting at 1 so that k - 1 is valid: profit must never rise down the
    // list, though equal values may follow each other.
    for (std::size_t k = 1; k < rows.size(); ++k)
        EXPECT_GE(rows[k - 1]["periodPnl"].get<double>(), rows[k]["periodPnl"].get<double>());

    // The job runs one period at a time; a second period waits in the queue.
    auto started = call("POST", "/api/traders/trending/analyze", R"({"source":"hyperliquid","period":30})");
    ASSERT_EQ(started.status, 200) << started.body;
    // Queued while period 30 is still waiting, since no worker runs yet; the wait below therefore
    // has to cover both periods.
    call("POST", "/api/traders/trending/analyze", R"({"source":"hyperliquid","period":7})");
    std::stop_source stop;
    std::jthread worker([this](std::stop_token s) { service_->runAnalyses(s); });
    // Polls at most 400 times, 50 ms apart, so about 20 seconds of sleeping. Running out of tries
    // does not fail here; the checks on the analysed rows come later.
    for (int i = 0; i < 400; ++i) {
        const auto job = service_->jobJson();
        // A done state alone is not enough, because the second period may still be in the queue.
        if (job["state"] == "done" && job["queued"].empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Signals the token that the jthread passed to its lambda. The thread is joined when worker is
    // destroyed at the end of the test.
    worker.request_stop();
    list = call("GET", "/api/traders/trending?source=hyperliquid&period=30&capital=500&maxLeverage=3");
    int analysed = 0, failed = 0;
    std::string address;
    for (const auto& r : list.body["rows"]) {
        // Rows beyond the analysed ones carry a null analysis and are left out of the count.
        if (r["analysis"].is_null()) continue;
        ++analysed;
        // A failed analysis still counts as analysed, but its indicators are not read.
        if (r["analysis"]["status"] == "failed") {
            ++failed;
            continue;
        }
        const auto& x = r["analysis"]["indicators"];
        EXPECT_GE(x["maxDrawdownPct"].get<double>(), 0);
        // The list leaves the profit curve out; the single trader's sheet, requested below,
        // includes it.
        EXPECT_FALSE(x.contains("pnlCurve"));
        EXPECT_EQ(r["copy"]["capital"], 500);
        // Ends up as the last trader whose analysis did not fail, and stays empty if there was
        // none, which the assertion after the loop catches.
        address = r["address"];
    }
    // At most 100 rows are analysed: 120 rows would give 100, and 60 rows would give 60.
    EXPECT_EQ(analysed, std::min<int>(100, static_cast<int>(list.body["rows"].size())));
    EXPECT_EQ(list.body["analysis"]["completedAt"].is_null(), false);
    ASSERT_FALSE(address.empty());

    auto sheet = call("GET", "/api/traders/" + address + "?source=hyperliquid&period=30");
    ASSERT_EQ(sheet.status, 200) << sheet.body;
    EXPECT_TRUE(sheet.body["analysis"]["indicators"].contains("pnlCurve"));
    EXPECT_FALSE(sheet.body["following"]);

    auto fiche = call("POST", "/api/traders/" + address + "/fiche", R"({"source":"hyperliquid","period":30})");
    ASSERT_EQ(fiche.status, 200) << fiche.body;
    EXPECT_EQ(fiche.body["fiche"]["costUsd"], 0);
    EXPECT_FALSE(fiche.body["fiche"]["stale"]);
    // The same request repeated without moving the clock must be refused with 429 and a refused
    // flag.
    auto again = call("POST", "/api/traders/" + address + "/fiche", R"({"source":"hyperliquid","period":30})");
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.body["refused"], true);
    // Time moves on before the trader is analysed again, and the fiche written from the earlier
    // analysis must then read as stale.
    clock_.advance(1000);
    call("POST", "/api/traders/" + address + "/analyze", R"({"source":"hyperliquid","period":30})");
    sheet = call("GET", "/api/traders/" + address + "?source=hyperliquid&period=30");
    EXPECT_TRUE(sheet.body["fiche"]["stale"]);

    // Starts at index 2 to keep the "0x" prefix in lower case. Naming the trader by this spelling
    // must store the lower-case address, as the returned id shows.
    std::string upper = address;
    for (std::size_t i = 2; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    auto followed = call("PUT", "/api/traders/follows/" + address, R"({"source":"hyperliquid","following":true})");
    ASSERT_EQ(followed.status, 200) << followed.body;
    EXPECT_TRUE(followed.body["following"]);
    EXPECT_EQ(call("GET", "/api/traders/follows").body["follows"].size(), 1u);
    // Follows belong to one user: bob sees none of the one just added.
    EXPECT_EQ(call("GET", "/api/traders/follows", "", "bob").body["follows"].size(), 0u);

    // The spaces around the name must be trimmed, while the one inside it stays.
    auto named = call("PUT", "/api/traders/names",
                      json{{"source", "hyperliquid"}, {"id", upper}, {"name", "  Mon trader  "}}.dump());
    ASSERT_EQ(named.status, 200) << named.body;
    EXPECT_EQ(named.body["name"]["id"], address);
    EXPECT_EQ(named.body["name"]["name"], "Mon trader");
    // A name made only of blanks removes the stored one, so the answer holds null and the list of
    // names is empty again.
    auto removed = call("PUT", "/api/traders/names", json{{"source", "hyperliquid"}, {"id", address}, {"name", "   "}}.dump());
    EXPECT_TRUE(removed.body["name"].is_null());
    EXPECT_TRUE(call("GET", "/api/traders/names").body["names"].empty());
    auto tooLong = call("PUT", "/api/traders/names",
                        json{{"source", "okx"}, {"id", "ABCD12"}, {"name", std::string(33, 'a')}}.dump());
    EXPECT_EQ(tooLong.status, 422);
}

// No capture is taken in this test. That is why the last case, whose body the first test sees
// accepted, gets 409 here.
TEST_F(TraderRoutes, RefusesBadInput) {
    struct Case {
        std::string method, path, body;
        int status;
    };
    const std::vector<Case> cases = {
        {"GET", "/api/traders/trending?source=hyperliquid&period=14", "", 422},
        {"GET", "/api/traders/trending?source=okx&period=30", "", 422},
        {"GET", "/api/traders/trending?source=hyperliquid&period=30&capital=5&maxLeverage=3", "", 422},
        {"GET", "/api/traders/0x12345?source=hyperliquid&period=30", "", 422},
        {"PUT", "/api/traders/names", R"({"source":"okx","id":"ab-cd","name":"x"})", 422},
        {"PUT", "/api/traders/names", R"({"source":"okx","id":"abc","name":"x"})", 422},
        {"POST", "/api/traders/trending/analyze", R"({"source":"hyperliquid","period":30})", 409},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the path and
    // body printed tell which one failed.
    for (const auto& c : cases) EXPECT_EQ(call(c.method, c.path, c.body).status, c.status) << c.path << c.body;
}

// The list's rows come from a cache: the answer must stay the one built from scratch, per user's
// follows, per wallet, and after an analysis changes.
TEST_F(TraderRoutes, CachedListIsTheBuiltOne) {
    ASSERT_TRUE(service_->captureIfDue());
    const std::string path = "/api/traders/trending?source=hyperliquid&period=30&capital=500&maxLeverage=3";
    // Requests the list once before the follow and the analysis, so that an answer cached at this
    // point would be out of date afterwards.
    const auto first = call("GET", path).body;
    ASSERT_GT(first["rows"].size(), 10u);
    // Rows 3 and 5 exist because more than 10 were just required. Using two traders keeps the
    // effect of the follow apart from that of the analysis.
    const std::string address = first["rows"][3]["address"];
    const std::string other = first["rows"][5]["address"];
    call("PUT", "/api/traders/follows/" + address, R"({"source":"hyperliquid","following":true})");
    call("POST", "/api/traders/" + other + "/analyze", R"({"source":"hyperliquid","period":30,"capital":500,"maxLeverage":3})");
    const CopyWallet wallet{500, 3};
    for (int pass = 0; pass < 2; ++pass) {  // a miss, then a hit
        const auto alice = call("GET", path).body;
        EXPECT_EQ(alice, service_->trendingList(std::string(support::kAlice), 30, wallet));
        const auto bob = call("GET", path, "", "bob").body;
        EXPECT_EQ(bob, service_->trendingList(std::string(support::kBob), 30, wallet));
        int followed = 0;
        // Exactly one row may be marked as followed for alice, and none for bob, although both ask
        // for the same path.
        for (const auto& r : alice["rows"]) followed += r["following"].get<bool>() ? 1 : 0;
        EXPECT_EQ(followed, 1);
        for (const auto& r : bob["rows"]) EXPECT_FALSE(r["following"]);
        for (const auto& r : alice["rows"]) {
            if (r["address"] == other) {
                EXPECT_TRUE(r["analysis"]["status"].is_string());
            }
        }
    }
    // Another wallet is its own entry.
    const auto wide = call("GET", "/api/traders/trending?source=hyperliquid&period=30&capital=9000&maxLeverage=10").body;
    EXPECT_EQ(wide, service_->trendingList(std::string(support::kAlice), 30, CopyWallet{9000, 10}));
}

}  // namespace
}  // namespace tavro::traders
