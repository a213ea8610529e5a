/*
 * Tests the AI usage report. Calls are written straight into the log with chosen times and costs,
 * then the report is read over HTTP as alice, so the figures can be checked to the last unit. The
 * constants sit on either side of a UTC month boundary, where a wrong time zone or comparison
 * would move a call into the other month.
 */
#include <gtest/gtest.h>

#include "ai/ai_area.h"
#include "ai/call_log.h"
#include "ai/usage_report.h"
#include "support/engine_fixture.h"

using namespace tavro;
using nlohmann::json;
using support::kAlice;
using support::kBob;

namespace {

// 2026-02-01T00:00:00Z and the last millisecond of January before it.
constexpr std::int64_t kFebruary = 1'769'904'000'000;
constexpr std::int64_t kLastOfJanuary = kFebruary - 1;

class AiUsage : public support::EngineFixture {
  protected:
    // The clock stands one hour into February, which makes February the current month and gives
    // the asOfMs of 1769907600000 expected below.
    AiUsage() : EngineFixture(kFebruary + 3'600'000) {}
    void plugIn(app::Areas& areas) override { ai::install(areas); }

    // Costs are in millionths of a dollar: 1'500'000 is reported as 1.5.
    void log(const std::string& user, const std::string& task, const std::string& model,
             std::int64_t costMicroUsd, std::int64_t at, bool failed = false) {
        store_->write([&](SQLite::Database& db) {
            ai::recordCall(db, {.userId = user,
                                .service = "test",
                                .task = task,
                                .model = model,
                                .inputTokens = 10,
                                .outputTokens = 5,
                                .costMicroUsd = costMicroUsd,
                                .durationMs = 0,
                                .at = at,
                                .failed = failed});
        });
    }
};

}  // namespace

// Alice's total is 1.5 + 0.004 + 0 + 2 = 3.504 over four calls; the failed one counts as a call.
// Bob's 9 dollars must not appear. The uses and models leave out January's 1.5, so agent shows
// 0.004 for two calls.
TEST_F(AiUsage, SumsPerUtcMonthAcrossTheBoundaryAndKeepsTheCurrentMonthsUsesApart) {
    log(kAlice, "agent", "sim-a", 1'500'000, kLastOfJanuary);
    log(kAlice, "agent", "sim-a", 4'000, kFebruary);
    log(kAlice, "agent", "sim-a", 0, kFebruary + 10, true);
    log(kAlice, "daily_summary", "sim-b", 2'000'000, kFebruary + 20);
    log(kBob, "agent", "sim-a", 9'000'000, kFebruary + 30);

    const auto r = call("GET", "/api/ai/usage");
    ASSERT_EQ(r.status, 200) << r.body;
    const json expected = json::parse(R"({
      "asOfMs": 1769907600000, "month": "2026-02", "sinceMs": 1769903999999,
      "total": {"costUsd": 3.504, "calls": 4, "failures": 1},
      "months": [
        {"month": "2026-01", "costUsd": 1.5, "calls": 1, "failures": 0},
        {"month": "2026-02", "costUsd": 2.004, "calls": 3, "failures": 1}],
      "uses": [
        {"service": "test", "task": "daily_summary", "costUsd": 2.0, "calls": 1, "failures": 0},
        {"service": "test", "task": "agent", "costUsd": 0.004, "calls": 2, "failures": 1}],
      "models": [
        {"model": "sim-b", "costUsd": 2.0, "calls": 1, "failures": 0},
        {"model": "sim-a", "costUsd": 0.004, "calls": 2, "failures": 1}],
      "unreadable": 0})");
    EXPECT_EQ(r.body, expected) << r.body.dump(2);
}

TEST_F(AiUsage, AUserWithoutCallsHasEmptyFiguresAndNoStart) {
    log(kBob, "agent", "sim-a", 5, kFebruary);
    const auto r = call("GET", "/api/ai/usage");
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(r.body["sinceMs"].is_null());
    EXPECT_EQ(r.body["total"], (json{{"costUsd", 0.0}, {"calls", 0}, {"failures", 0}}));
    EXPECT_TRUE(r.body["months"].empty());
    EXPECT_TRUE(r.body["uses"].empty());
    // An empty token stands for no session, hence the 401.
    EXPECT_EQ(call("GET", "/api/ai/usage", "", "").status, 401);
}

// Times -1 and -5000 lie before 1970. They are counted apart, and sinceMs skips them too, starting
// at the one readable call.
TEST_F(AiUsage, ALineBeforeTheEpochIsCountedUnreadableAndLeftOutOfTheSums) {
    log(kAlice, "agent", "sim-a", 7, -1);
    log(kAlice, "agent", "sim-a", 7, -5000);
    log(kAlice, "agent", "sim-a", 1'000'000, kFebruary);
    const auto r = call("GET", "/api/ai/usage");
    EXPECT_EQ(r.body["unreadable"], 2);
    EXPECT_EQ(r.body["total"]["calls"], 1);
    EXPECT_EQ(r.body["sinceMs"], kFebruary);
}

TEST(AiUsageMonth, IsTheUtcCalendarMonth) {
    EXPECT_EQ(ai::utcMonth(kLastOfJanuary), "2026-01");
    EXPECT_EQ(ai::utcMonth(kFebruary), "2026-02");
    EXPECT_EQ(ai::utcMonth(0), "1970-01");
    // The last millisecond of 2025, so the year must not turn early.
    EXPECT_EQ(ai::utcMonth(1'767'225'599'999), "2025-12");
}
