/*
 * Exercises the long-run screens, the full trader list and the queue of asked reads through their
 * HTTP routes. A POST only records work; the service does it in step calls, which the tests make
 * themselves, so they can look at the state before, midway and after. Hyperliquid's screen depends
 * on a capture by the trader service, while a platform's screen reads its own list first. Queue
 * and results live in the store, which lets another service instance carry on from them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "support/engine_fixture.h"
#include "traders/longrun/longrun_service.h"
#include "traders/trader_service.h"
#include "traders/traders_area.h"

namespace tavro::traders::longrun {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'797'800'000'000;  // 2026-12-20, 21:33 UTC

class LongRunRoutes : public support::EngineFixture {
  protected:
    LongRunRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override {
        setenv("TAVRO_TRADER_UNIVERSE", "120", 1);
        // Indexes count from what was already owned before install, so areas added earlier do not
        // shift them. The casts still rely on install's order, as the pointers carry no type.
        const auto before = areas.owned.size();
        install(areas);
        // The area owns the trader service first, the long-run service right after it.
        traders_ = const_cast<TraderService*>(static_cast<const TraderService*>(areas.owned[before].get()));
        service_ = const_cast<LongRunService*>(static_cast<const LongRunService*>(areas.owned[before + 1].get()));
    }
    // Steps until the service reports nothing left to do. The cap turns work that never ends into
    // a failed assertion later on instead of a test that hangs.
    void drain() {
        for (int i = 0; i < 100000 && service_->step(); ++i) {}
    }
    TraderService* traders_ = nullptr;
    LongRunService* service_ = nullptr;
};

TEST_F(LongRunRoutes, ScreensHyperliquidOverEachAccountsLife) {
    auto empty = call("GET", "/api/traders/longrun?source=hyperliquid");
    ASSERT_EQ(empty.status, 200) << empty.body;
    EXPECT_TRUE(empty.body["capture"].is_null());
    // Hyperliquid's screen takes its accounts from a capture, so it is refused with 409 until
    // captureIfDue has made one.
    EXPECT_EQ(call("POST", "/api/traders/longrun/screen", R"({"source":"hyperliquid","fresh":false})").status, 409);

    ASSERT_TRUE(traders_->captureIfDue());
    auto started = call("POST", "/api/traders/longrun/screen", R"({"source":"hyperliquid","fresh":false})");
    ASSERT_EQ(started.status, 200) << started.body;
    EXPECT_EQ(started.body["screen"]["state"], "running");
    const int total = started.body["screen"]["total"];
    ASSERT_GT(total, 5);
    drain();
    auto list = call("GET", "/api/traders/longrun?source=hyperliquid");
    EXPECT_EQ(list.body["screen"]["state"], "done");
    // A failed read counts as read and keeps its row, so both counts reach the total.
    EXPECT_EQ(list.body["screen"]["read"], total);
    EXPECT_EQ(list.body["universe"]["size"], total);
    ASSERT_EQ(list.body["rows"].size(), static_cast<std::size_t>(total));
    // The service's order is the regularity's, failed reads last.
    double last = 2;
    // last starts at 2, above the highest possible share of 1, so the first row always passes;
    // each share then becomes the ceiling for the next.
    for (const auto& r : list.body["rows"]) {
        EXPECT_FALSE(r["previous"]);
        if (r["status"] != "ok") {
            // From here a row with a share of 0 or more would fail the comparison with −1, which
            // is what proves that failed reads come last.
            last = -1;
            continue;
        }
        const auto& m = r["longRun"];
        // A row without counted months gets −1 and is left out of the comparison, which also
        // avoids dividing by zero.
        const double share = m["monthsPositive"].is_null() ? -1
                             : m["monthsCounted"] == 0     ? -1
                                                           : m["monthsPositive"].get<double>() / m["monthsCounted"].get<double>();
        if (share >= 0) {
            EXPECT_LE(share, last);
            last = share;
        }
    }

    // Screening again marks the rows of the older screen until each is read again.
    clock_.advance(60'000);
    call("POST", "/api/traders/longrun/screen", R"({"source":"hyperliquid","fresh":true})");
    // One step reads one trader again, so all rows but one still come from the first screen. The
    // clock was moved a minute on so that the two screens have different times.
    service_->step();
    list = call("GET", "/api/traders/longrun?source=hyperliquid");
    int previous = 0;
    for (const auto& r : list.body["rows"]) previous += r["previous"].get<bool>();
    EXPECT_EQ(previous, total - 1);

    const auto id = list.body["rows"][0]["address"].get<std::string>();
    auto one = call("GET", "/api/traders/longrun/trader?source=hyperliquid&id=" + id);
    ASSERT_EQ(one.status, 200) << one.body;
    EXPECT_FALSE(one.body["longRun"]["curve"].empty());
}

TEST_F(LongRunRoutes, PlatformScreenReadsItsListFirstAndBitgetHasNoDrawdown) {
    auto before = call("GET", "/api/traders/longrun?source=bitget");
    EXPECT_TRUE(before.body["capture"].is_null());
    EXPECT_EQ(before.body["universe"]["size"], 0);
    auto started = call("POST", "/api/traders/longrun/screen", R"({"source":"bitget","fresh":false})");
    ASSERT_EQ(started.status, 200) << started.body;
    // The POST answers before any step, when the number of traders is still unknown.
    EXPECT_EQ(started.body["screen"]["total"], 0);  // the list is read first
    drain();
    auto list = call("GET", "/api/traders/longrun?source=bitget");
    EXPECT_EQ(list.body["capture"]["day"], "2026-12-20");
    EXPECT_EQ(list.body["screen"]["state"], "done");
    ASSERT_FALSE(list.body["rows"].empty());
    for (const auto& r : list.body["rows"])
        if (r["status"] == "ok") {
            EXPECT_TRUE(r["longRun"]["maxDrawdownPct"].is_null());
            // Bitget's rows reach back 180 days at most and have no drawdown; a failed row has no
            // measures to look at, hence the status test.
            EXPECT_LE(r["longRun"]["historyDays"].get<double>(), 180);
        }
    EXPECT_EQ(call("GET", "/api/traders/longrun?source=bybit").status, 422);
}

TEST_F(LongRunRoutes, FullListQueueAndSearch) {
    // OKX's list is not read yet: nothing to show until it is.
    auto list = call("GET", "/api/traders/everyone?source=okx");
    ASSERT_EQ(list.status, 200) << list.body;
    EXPECT_TRUE(list.body["day"].is_null());
    EXPECT_TRUE(list.body["rows"].empty());
    auto asked = call("POST", "/api/traders/everyone/list", R"({"source":"okx"})");
    EXPECT_TRUE(asked.body["asked"]["listing"]);
    EXPECT_TRUE(call("GET", "/api/traders/everyone/reads?source=okx").body["asked"]["listing"]);
    drain();
    // The listing has ended: the reads' answer says so and carries no rows; the full list is the
    // one to read again.
    auto reads = call("GET", "/api/traders/everyone/reads?source=okx");
    EXPECT_FALSE(reads.body["asked"]["listing"]);
    EXPECT_FALSE(reads.body.contains("rows"));
    list = call("GET", "/api/traders/everyone?source=okx");
    EXPECT_EQ(list.body["day"], "2026-12-20");
    // A reference into list.body: list must not be assigned again while rows is in use, which is
    // why the later answers go into found, queued and reads.
    const auto& rows = list.body["rows"];
    ASSERT_GT(rows.size(), 100u);
    // A row is an array, not an object: four leading values, the id first, then one value for each
    // entry of columns.
    EXPECT_EQ(rows[0].size(), 4 + list.body["columns"].size());

    // A code with capitals is found by its lower-cased part, and by a private name.
    const auto code = rows[3][0].get<std::string>();
    // Takes six characters from inside the code, so the match can neither rest on the start of the
    // id nor on its case.
    auto lowered = code.substr(2, 6);
    for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = call("GET", "/api/traders/everyone?source=okx&search=" + lowered);
    bool there = false;
    for (const auto& r : found.body["rows"]) there = there || r[0] == code;
    EXPECT_TRUE(there);
    // Guards against a search that is ignored: the full list would contain the code too.
    EXPECT_LT(found.body["rows"].size(), rows.size());
    ASSERT_EQ(call("PUT", "/api/traders/names", json{{"source", "okx"}, {"id", code}, {"name", "Mon Repère"}}.dump()).status, 200);
    // The search stops before the accented letter, so this shows matching by part and by case but
    // says nothing of accents.
    found = call("GET", "/api/traders/everyone?source=okx&search=mon%20rep");
    ASSERT_EQ(found.body["rows"].size(), 1u);
    EXPECT_EQ(found.body["rows"][0][0], code);

    // The queue answers with the service's instant of the ask and what is pending.
    json ids = json::array();
    for (std::size_t k = 0; k < 3; ++k) ids.push_back(rows[k][0]);
    // Moves the clock so that the time of the ask differs from that of the listing; the second
    // move, before drain, puts the reads later still.
    clock_.advance(1000);
    auto queued = call("POST", "/api/traders/everyone/read", json{{"source", "okx"}, {"ids", ids}}.dump());
    ASSERT_EQ(queued.status, 200) << queued.body;
    EXPECT_EQ(queued.body["asked"]["pending"], 3);
    const auto askedAt = queued.body["asked"]["askedAt"].get<std::int64_t>();
    EXPECT_EQ(askedAt, clock_.nowMs());
    clock_.advance(1000);
    drain();
    reads = call("GET", "/api/traders/everyone/reads?source=okx");
    EXPECT_EQ(reads.body["asked"]["pending"], 0);
    for (const auto& id : ids) {
        const auto& read = reads.body["reads"][id.get<std::string>()];
        ASSERT_EQ(read.size(), 8u);
        // The first value of a read is its time. Comparing it with askedAt tells a fresh read from
        // one made before the ask.
        EXPECT_GE(read[0].get<std::int64_t>(), askedAt);
    }
}

TEST_F(LongRunRoutes, AskedReadsOutliveARestart) {
    call("POST", "/api/traders/everyone/read", R"({"source":"binance","ids":["12345678","87654321"]})");
    // Built over the same store while service_ has not taken a step, so the two pending reads can
    // only have come from what was stored.
    LongRunService again(*store_, clock_, *traders_, 0);
    auto reads = again.reads("binance");
    EXPECT_EQ(reads["asked"]["pending"], 2);
    EXPECT_EQ(reads["asked"]["askedAt"], kNow);
    while (again.step()) {}
    reads = again.reads("binance");
    EXPECT_EQ(reads["asked"]["pending"], 0);
    EXPECT_EQ(reads["reads"]["12345678"][1], 0);  // not in Binance's list: a failed read, said so
    // A third instance finds nothing pending: finished reads are removed from the store, not just
    // from the memory of the one that did them.
    EXPECT_EQ(LongRunService(*store_, clock_, *traders_, 0).reads("binance")["asked"]["pending"], 0);
}

TEST_F(LongRunRoutes, ReadBatchesAreCappedAtTwoThousand) {
    auto batch = [](int n) {
        json ids = json::array();
        for (int k = 0; k < n; ++k) ids.push_back("Code" + std::to_string(100000 + k));
        return json{{"source", "okx"}, {"ids", ids}}.dump();
    };
    EXPECT_EQ(call("POST", "/api/traders/everyone/read", batch(2500)).status, 422);
    // Exactly 2000 is accepted, and a pending count of 2000 shows that the refused batch left
    // nothing behind, not even its first 2000 ids.
    auto kept = call("POST", "/api/traders/everyone/read", batch(2000));
    ASSERT_EQ(kept.status, 200) << kept.body;
    EXPECT_EQ(kept.body["asked"]["pending"], 2000);
    // Asking again for queued traders adds nothing.
    EXPECT_EQ(call("POST", "/api/traders/everyone/read", batch(10)).body["asked"]["pending"], 2000);
    EXPECT_EQ(call("POST", "/api/traders/everyone/read", R"({"source":"okx","ids":["ab-cd"]})").status, 422);
    // The form of an id depends on the source: a code of this kind is taken for OKX above and
    // refused for Hyperliquid.
    EXPECT_EQ(call("POST", "/api/traders/everyone/read", R"({"source":"hyperliquid","ids":["Code1234"]})").status, 422);
}

}  // namespace
}  // namespace tavro::traders::longrun
