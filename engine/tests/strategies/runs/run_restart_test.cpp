#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/engine_process.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

const std::string kOwner = "0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21";
const httplib::Headers kPreview = {{"Sec-Fetch-Site", "same-origin"}};

json get(const EngineProcess& engine, const std::string& path) {
    const auto r = engine.client()->Get(path, kPreview);
    return r && r->status == 200 ? json::parse(r->body) : json();
}

json waitSettled(const EngineProcess& engine, const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        auto run = get(engine, path);
        if (run.is_object() && run["status"] != "running") return run;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the run stayed running";
    return {};
}

// kill -9 in the middle of a backtest: the next start takes the run up and finishes it, with the
// figures an uninterrupted run gives.
TEST(RunRestart, AKilledRunIsTakenUpAndFinished) {
    TempDir dir;
    const auto data = dir.path() / "data";
    auto engine = std::make_unique<EngineProcess>(data);
    ASSERT_TRUE(engine->ready());
    ASSERT_EQ(engine->client()
                  ->Post("/api/account/claim", kPreview,
                         R"({"userId":")" + kOwner + R"(","email":"a@b.fr"})", "application/json")
                  ->status,
              200);
    const auto seeded = EngineProcess::run({"--data-dir", data.string(), "--log-level", "error",
                                            "seed", "strategies", "--user", kOwner});
    ASSERT_EQ(seeded.code, 0) << seeded.err;
    std::string strategy;
    std::istringstream(seeded.out) >> strategy;  // the first: systematic, hourly

    const std::string settings = R"({"version":2,"years":3,"capital":10000,"verificationPct":33})";
    const auto runs = "/api/rules/strategies/" + strategy + "/runs";
    const auto launched = engine->client()->Post(runs, kPreview, settings, "application/json");
    ASSERT_EQ(launched->status, 200) << launched->body;
    const auto path = runs + "/" + json::parse(launched->body)["runId"].get<std::string>();

    // Killed once it is reading the history.
    bool midway = false;
    for (int i = 0; i < 2000 && !midway; ++i) {
        const auto run = get(*engine, path);
        ASSERT_EQ(run["status"], "running") << "finished before the kill";
        // The phase is written as soon as it starts, while its counts are throttled: waiting for
        // a count made the test race a reading that now ends within the throttle.
        midway = run["progress"]["phase"] == "Lecture de l'historique";
    }
    ASSERT_TRUE(midway);
    engine->stop(SIGKILL);
    engine.reset();

    EngineProcess again(data);
    ASSERT_TRUE(again.ready());
    auto resumed = waitSettled(again, path);
    ASSERT_EQ(resumed["status"], "done") << resumed["error"];
    ASSERT_GT(resumed["result"]["tradeCount"].get<int>(), 0);

    const auto fresh = again.client()->Post(runs, kPreview, settings, "application/json");
    ASSERT_EQ(fresh->status, 200);
    auto uninterrupted =
        waitSettled(again, runs + "/" + json::parse(fresh->body)["runId"].get<std::string>());
    ASSERT_EQ(uninterrupted["status"], "done");
    auto a = resumed["result"], b = uninterrupted["result"];
    a.erase("timings");
    b.erase("timings");
    EXPECT_EQ(a, b);
}

}  // namespace
