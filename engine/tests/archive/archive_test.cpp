/*
 * Tests the fills archive from planning a month to checking what was built. The service is driven
 * by hand: a manual clock and explicit step calls replace the timer, so a test can stop, restart
 * or run out a job at an exact file. The usual order is plan, sample, fetch, steps until done,
 * then check. Separate tests cover the hour reader, the quotas on past fills and the HTTP routes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "archive/archive_area.h"
#include "archive/archive_service.h"
#include "archive/hour_reader.h"
#include "archive/past_fills.h"
#include "clock/clock.h"
#include "http/error.h"
#include "store/store.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace tavro::archive {
namespace {

using nlohmann::json;

constexpr std::int64_t kMay3 = 1'777'766'400'000;  // 2026-05-03T00:00Z
constexpr int kWallets = 40;
const std::string kMonth = "2026-04";

// The store, the clock and the directory outlive the service, so restart can replace the service
// alone and leave it with what was persisted.
class Archive : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = std::make_unique<store::Store>(dir_.path() / "tavro.db");
        restart();
    }
    void restart(int wallets = kWallets) {
        // The old service is destroyed first, so two of them never share the store and the
        // directory.
        service_.reset();
        service_ = std::make_unique<ArchiveService>(*store_, clock_, dir_.path(), wallets);
    }
    // Plans the month, then samples it, which reads one hour to learn the format. That hour stays
    // on disk, so the tests below count one file more than their own steps read.
    json planned() {
        service_->plan(kMonth);
        return service_->sample(kMonth)["plans"][0];
    }
    json job() { return service_->status()["job"]; }
    // Lets the timer run until the job is no longer advanced.
    int runOut() {
        int steps = 0;
        // step returns false once no job is being advanced, whether it is done, stopped or refused
        // by its ceiling. A job that never ended would keep this loop running.
        while (service_->step()) {
            clock_.advance(kTickMs);
            ++steps;
        }
        return steps;
    }
    // Counts the .jsonl files and ignores others. The month's raw directory must exist, as
    // directory_iterator throws otherwise; planned() has read an hour before this is used.
    std::int64_t rawFiles() {
        std::int64_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(service_->rawDir(kMonth)))
            n += e.path().extension() == ".jsonl" ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the service goes before the store, clock and
    // directory it was built on. Keep service_ last.
    TempDir dir_;
    clock::ManualClock clock_{kMay3};
    std::unique_ptr<store::Store> store_;
    std::unique_ptr<ArchiveService> service_;
};

TEST_F(Archive, PlansAMonthWithItsHolesSizeAndCostAndReadsOneHour) {
    const auto plan = planned();
    // April has 30 days of 24 hours, so 720. The hours absent from the source are counted as
    // missing, and with the files they must add up to the whole month.
    EXPECT_EQ(plan["hours"], 720);
    EXPECT_EQ(plan["files"].get<int>() + plan["missingCount"].get<int>(), 720);
    EXPECT_GT(plan["missingCount"], 0);
    EXPECT_EQ(plan["keptFiles"], 1);  // the hour read for the format
    // The hour already kept is not paid for again: both the bytes to read and the transfer cost
    // leave it out.
    EXPECT_EQ(plan["toReadBytes"].get<std::int64_t>(),
              plan["totalBytes"].get<std::int64_t>() - plan["keptBytes"].get<std::int64_t>());
    const double gb = plan["toReadBytes"].get<double>() / 1e9;
    EXPECT_DOUBLE_EQ(plan["cost"]["transferUsd"].get<double>(), gb * 0.114);
    const auto status = service_->status();
    const auto& s = status["samples"][0];
    EXPECT_TRUE(s["readable"]);
    int byCoin = 0;
    // Each coin entry is a pair whose second element is its fill count, so the sum must match the
    // total number of fills.
    for (const auto& c : s["coins"]) byCoin += c[1].get<int>();
    EXPECT_GT(byCoin, 0);
    EXPECT_EQ(s["stats"]["fills"].get<int>(), byCoin);
    EXPECT_EQ(s["stats"]["lineKeys"], json::array({"block_number", "block_time", "events", "local_time"}));
    EXPECT_GE(s["offsetMs"].get<std::int64_t>(), 0);
    EXPECT_LT(s["offsetMs"].get<std::int64_t>(), kHourMs);
    EXPECT_EQ(status["keys"]["source"], nullptr);
    EXPECT_EQ(status["job"]["kind"], "sample");
    EXPECT_EQ(status["job"]["state"], "done");
}

TEST_F(Archive, FetchStopsBeforeGoingPastItsCeilingThenResumesFromTheFilesKept) {
    const auto plan = planned();
    // A third of the bytes to read, so the ceiling is sure to be met partway through the month.
    const std::int64_t cap = plan["toReadBytes"].get<std::int64_t>() / 3;
    service_->fetch(kMonth, cap);
    runOut();
    auto j = job();
    EXPECT_EQ(j["state"], "stopped");
    EXPECT_FALSE(j["error"].is_null());
    // The read stops before the file that would cross the ceiling, so the transfer never goes over
    // it. The lower bound shows that it came reasonably close instead of stopping at once.
    EXPECT_LE(j["transferred"].get<std::int64_t>(), cap);
    EXPECT_GT(j["transferred"].get<std::int64_t>(), cap / 2);
    // done includes the sample's hour, which is why it equals the files on disk and not just those
    // of this fetch.
    EXPECT_EQ(rawFiles(), j["done"].get<std::int64_t>());
    // A month is listed once it is read in full; until then it appears under inProgress.
    EXPECT_TRUE(service_->status()["months"].empty());
    EXPECT_EQ(service_->status()["inProgress"], json::array({kMonth}));

    // Taken up again with the same ceiling, the read is still at it: the next file stops it.
    const auto spent = j["transferred"].get<std::int64_t>();
    service_->fetch(kMonth, cap);
    // Taking the job up again keeps its count. If it restarted at zero, repeating the same request
    // would read past the ceiling a little more each time.
    EXPECT_EQ(job()["transferred"], spent);
    runOut();
    EXPECT_EQ(job()["transferred"], spent);
    EXPECT_EQ(job()["state"], "stopped");

    const auto left = service_->status()["plans"][0]["toReadBytes"].get<std::int64_t>();
    service_->fetch(kMonth, left);  // exactly what is left: never more than the ceiling
    runOut();
    j = job();
    EXPECT_EQ(j["state"], "done") << j;
    EXPECT_EQ(j["transferred"], left);
    EXPECT_EQ(j["done"], plan["files"]);
    const auto status = service_->status();
    ASSERT_EQ(status["months"].size(), 1u);
    EXPECT_EQ(status["months"][0]["hours"], plan["files"]);
    EXPECT_GT(status["months"][0]["wallets"].get<int>(), 0);
    EXPECT_EQ(status["disk"]["rawBytes"], plan["totalBytes"]);
    EXPECT_TRUE(status["inProgress"].empty());
    // With the month complete, the plan has nothing left to read, and a further fetch is refused
    // whatever its ceiling.
    EXPECT_EQ(status["plans"][0]["toReadBytes"], 0);
    EXPECT_THROW(service_->fetch(kMonth, 1'000'000'000), http::HttpError);  // already read
}

TEST_F(Archive, StopLandsAfterTheFileUnderWayAndNothingMoreIsRead) {
    planned();
    service_->fetch(kMonth, 10'000'000'000);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(service_->step());
    // Planning another read while the fetch runs is refused even for the same month.
    EXPECT_THROW(service_->plan(kMonth), http::HttpError);  // one job at a time
    const auto stopped = service_->stop()["job"];
    EXPECT_EQ(stopped["state"], "stopped");
    EXPECT_EQ(stopped["done"], 4);  // the sample's hour and three files
    // After the stop, a further tick does no work, so the file count stays at four. A second stop
    // then throws, as no job is running.
    EXPECT_FALSE(service_->step());
    EXPECT_EQ(rawFiles(), 4);
    EXPECT_THROW(service_->stop(), http::HttpError);
}

TEST_F(Archive, ARestartMidFetchLeavesTheJobInterruptedAndItResumes) {
    planned();
    service_->fetch(kMonth, 10'000'000'000);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(service_->step());
    restart();
    auto j = job();
    // The persisted state still says running, since nothing recorded an end. The interrupted flag
    // tells that no one is advancing it, and step does nothing until fetch is called again.
    EXPECT_EQ(j["state"], "running");
    EXPECT_TRUE(j["interrupted"]);
    EXPECT_FALSE(service_->step());
    // The sample's hour and the five files stepped through before the restart.
    EXPECT_EQ(rawFiles(), 6);
    const auto before = j["transferred"].get<std::int64_t>();
    EXPECT_GT(before, 0);
    service_->fetch(kMonth, 10'000'000'000);  // taken up again, with its ceiling
    j = job();
    EXPECT_FALSE(j["interrupted"]);
    EXPECT_EQ(j["done"], 6);
    EXPECT_EQ(j["transferred"], before);
    runOut();
    EXPECT_EQ(job()["state"], "done");
    EXPECT_EQ(service_->status()["months"].size(), 1u);
}

TEST_F(Archive, TheCheckAgreesWithThePublicFillsAndFindsAPlantedDifference) {
    planned();
    EXPECT_THROW(service_->check(kMonth), http::HttpError);  // nothing built yet
    service_->fetch(kMonth, 10'000'000'000);
    runOut();
    // Taken by value, as the second check compares its matched count with this one.
    auto c = service_->check(kMonth)["checks"][0];
    EXPECT_GT(c["compared"].get<int>(), 0);
    EXPECT_GT(c["matched"].get<int>(), 0);
    EXPECT_EQ(c["onlyArchive"], 0);
    EXPECT_EQ(c["onlyApi"], 0);

    // Plant two faults in the first wallet of the sample: one fill's price changed, one dropped.
    const auto path = service_->storeFile(kMonth);
    std::vector<std::string> lines;
    {
        // The inner scope closes the input before the same file is truncated and rewritten below.
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    for (auto& l : lines) {
        auto w = json::parse(l);
        // The store file holds one wallet per line. Wallets with fewer fills than the check's
        // minimum are passed over, so the faults land in one the check compares.
        if (w["fills"].size() < static_cast<std::size_t>(kCheckMinFills)) continue;
        // Field 3 of a fill is its price. The fault goes into the first fill and the removal takes
        // the last, so they touch two different fills.
        w["fills"][0][3] = "1.5";
        w["fills"].erase(w["fills"].size() - 1);
        l = w.dump();
        break;
    }
    {
        std::ofstream out(path, std::ios::trunc);
        for (const auto& l : lines) out << l << '\n';
    }
    const auto again = service_->check(kMonth)["checks"][0];
    // The changed price leaves one fill that exists in the archive alone. Its original and the
    // dropped fill exist in the public history alone, which makes two, and those same two no
    // longer match.
    EXPECT_EQ(again["onlyArchive"], 1);
    EXPECT_EQ(again["onlyApi"], 2);
    EXPECT_EQ(again["matched"].get<int>(), c["matched"].get<int>() - 2);
}

TEST_F(Archive, TheCheckSkipsAWalletWhoseMonthThePublicHistoryNoLongerGivesWhole) {
    clock_.set(1'796'083'200'000);  // 2026-12-01: the busiest wallets' January is past the public cap
    // More wallets than usual, so that some are busy enough to exceed the public cap and others
    // still fit. The clock is moved first, before the service is rebuilt.
    restart(400);
    service_->plan("2026-01");
    service_->sample("2026-01");
    service_->fetch("2026-01", 10'000'000'000);
    runOut();
    ASSERT_EQ(job()["state"], "done");
    const auto c = service_->check("2026-01")["checks"][0];
    // A wallet whose public history is cut short must count as skipped; comparing it would report
    // its older fills as differences.
    EXPECT_GT(c["skipped"].get<int>(), 0) << c;
    EXPECT_GT(c["compared"].get<int>(), 0) << c;
    EXPECT_EQ(c["onlyArchive"], 0);
    EXPECT_EQ(c["onlyApi"], 0);
}

// Each case puts one kind of fault in one counter. A bad line does not stop the reader: "hello"
// counts as one unknown line and the good line after it still gives its fill. A key too many makes
// a line unknown, while the cases without local_time show that a missing one does not.
TEST(HourReader, CountsWhatItCannotReadWithoutGuessing) {
    const std::string good =
        R"({"local_time":"2026-04-01T00:07:00.412","block_time":"2026-04-01T00:07:00","block_number":1,)"
        R"("events":[["0xab",{"coin":"BTC","px":"1","sz":"2","side":"B","time":1,"dir":"Open Long","tid":2}]]})";
    struct Case {
        const char* name;
        std::string bytes;
        int fills, unknownLines, unknownEvents, unreadable;
    };
    const Case cases[] = {
        {"good", good + "\n", 1, 0, 0, 0},
        {"not json", "hello\n" + good, 1, 1, 0, 0},
        {"extra key", R"({"block_time":"2026-04-01T00:00:00","events":[],"new":1})", 0, 1, 0, 0},
        {"event shape", R"({"block_time":"2026-04-01T00:00:00","events":[["0xab"]]})", 0, 0, 1, 0},
        {"fill field", R"({"block_time":"2026-04-01T00:00:00","events":[["0xab",{"coin":"BTC","px":1}]]})", 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        int seen = 0;
        const auto s = readHour(c.bytes, [&](const ReadFill&) { ++seen; });
        EXPECT_EQ(s.fills, c.fills) << c.name;
        EXPECT_EQ(seen, c.fills) << c.name;
        EXPECT_EQ(s.unknownLines, c.unknownLines) << c.name;
        EXPECT_EQ(s.unknownEvents, c.unknownEvents) << c.name;
        EXPECT_EQ(s.unreadable, c.unreadable) << c.name;
        // An hour is readable when the three fault counters are zero; an hour without fills can
        // still be readable.
        EXPECT_EQ(s.readable(), c.unknownLines + c.unknownEvents + c.unreadable == 0) << c.name;
    }
}

// Traces three limits, counted in fills. On the first day 60 go to 0xa, which leaves 40 of the 70
// asked for 0xb. The month reaches 130 when 0xb takes its last 30 the next day, and 150 when 0xa
// goes from 60 to 80, so 0xd gets nothing.
TEST(PastFillQuotas, AReadStopsAtAQuotaKeepsWhatItReadAndResumes) {
    TempDir dir;
    store::Store store(dir.path() / "tavro.db");
    clock::ManualClock clock{kMay3};
    PastFills past(store, clock, {.daily = 100, .monthly = 150, .perTrader = 80});
    EXPECT_TRUE(past.read("0xa", 60).complete);
    auto g = past.read("0xb", 70);
    EXPECT_FALSE(g.complete);
    EXPECT_EQ(g.read, 40);
    EXPECT_NE(g.refusal.find("jour"), std::string::npos);
    EXPECT_EQ(past.status()["used"], 100);
    // One day on, still in May: the daily count starts again while the monthly one carries over.
    clock.advance(86'400'000);
    g = past.read("0xb", 70);  // resumes: only the 30 left
    EXPECT_TRUE(g.complete);
    EXPECT_EQ(g.read, 30);
    EXPECT_TRUE(past.read("0xb", 70).complete);  // never read twice
    EXPECT_EQ(past.status()["used"], 30);
    // Refused before reading: the monthly sum of 150 at the end has no room for a fill of 0xc.
    EXPECT_FALSE(past.read("0xc", 90).complete);  // above the ceiling per trader
    g = past.read("0xa", 80);
    EXPECT_EQ(g.read, 20);
    g = past.read("0xd", 50);
    EXPECT_EQ(g.read, 0);
    // Only 50 of the day's 100 are used by now, so the refusal has to name the month.
    EXPECT_NE(g.refusal.find("mois"), std::string::npos);
    const auto s = past.status();
    EXPECT_EQ(s["monthUsed"], 150);
    EXPECT_EQ(s["key"], "configured");
    EXPECT_EQ(s["keySource"], nullptr);
}

class ArchiveRoutes : public support::EngineFixture {
  protected:
    // The data directory is set to the test's own folder, which lets the last assertion look for a
    // .env file there.
    ArchiveRoutes() : EngineFixture(kMay3) { options_.dataDir = dir_.path(); }
    void plugIn(app::Areas& areas) override { install(areas); }
};

TEST_F(ArchiveRoutes, RefusesWhatItCannotDoAndAsksForNoKey) {
    const auto s = call("GET", "/api/archive");
    EXPECT_EQ(s.status, 200);
    EXPECT_EQ(s.body["keys"], json({{"state", "configured"}, {"source", nullptr}}));
    EXPECT_EQ(s.body["catalogue"], nullptr);
    const auto listed = call("POST", "/api/archive/catalogue", "{}").body["catalogue"]["months"];
    EXPECT_EQ(listed.back()["month"], "2026-01");
    EXPECT_EQ(listed.front()["month"], "2026-05");
    // The clock stands at 3 May, so the newest month listed cannot be complete yet.
    EXPECT_FALSE(listed.front()["complete"]);
    for (const auto& m : listed)
        if (m["month"] == "2026-02") {
            // February 2026 has 28 days; the catalogue must show the gap instead of assuming a
            // full month.
            EXPECT_EQ(m["days"], 27);
        }
    // The first month is earlier than the oldest one listed, the second is not a month at all.
    // Both are faults of the request, hence 422.
    EXPECT_EQ(call("POST", "/api/archive/plan", R"({"month":"2025-12"})").status, 422);
    EXPECT_EQ(call("POST", "/api/archive/plan", R"({"month":"avril"})").status, 422);
    // The fetch is well formed but nothing was planned in this test, so it conflicts with the
    // state. The next two have a zero and a fractional ceiling, and are refused as invalid even
    // without a plan.
    EXPECT_EQ(call("POST", "/api/archive/fetch", R"({"month":"2026-04","maxBytes":1000})").status, 409);
    EXPECT_EQ(call("POST", "/api/archive/fetch", R"({"month":"2026-04","maxBytes":0})").status, 422);
    EXPECT_EQ(call("POST", "/api/archive/fetch", R"({"month":"2026-04","maxBytes":1.5})").status, 422);
    EXPECT_EQ(call("POST", "/api/archive/stop", "{}").status, 409);
    EXPECT_EQ(call("GET", "/api/past-fills").body["daily"], 200'000);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / ".env"));
}

}  // namespace
}  // namespace tavro::archive
