/*
 * Runs the real engine as a separate process and talks to it over HTTP, twice on one data
 * directory. The first run claims an account, creates a strategy and sends a message, then is
 * killed once the turn has recorded something beyond that message. The second run must report that
 * turn as failed, then accept the same message again and carry it through to the end.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/engine_process.h"
#include "support/temp_dir.h"

// An engine killed while the agent works: at its next start the turn is ended as failed, with an
// error the conversation shows, and the conversation takes a new message.
TEST(AgentRestart, AKillDuringATurnEndsItAsFailed) {
    using nlohmann::json;
    TempDir dir;
    const auto data = dir.path() / "data";
    const httplib::Headers preview = {{"Sec-Fetch-Site", "same-origin"}};
    const std::string owner =
        R"({"userId":"0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21","email":"a@b.fr"})";
    // Declared outside the block because the second engine is asked for the same conversation.
    std::string path;
    {
        EngineProcess engine(data);
        ASSERT_TRUE(engine.ready());
        auto c = engine.client();
        ASSERT_EQ(c->Post("/api/account/claim", preview, owner, "application/json")->status, 200);
        const auto created =
            c->Post("/api/rules/strategies", preview, R"({"name":"Coupure"})", "application/json");
        ASSERT_EQ(created->status, 200) << created->body;
        path = "/api/rules/strategies/" +
               json::parse(created->body)["strategyId"].get<std::string>() + "/agent";
        const auto sent = c->Post(path + "/messages", preview,
                                  R"({"text":"BTC en 4h, RSI sous 30.","files":[],"answers":null})",
                                  "application/json");
        ASSERT_EQ(sent->status, 200) << sent->body;
        // Wait for the first step, so the kill lands inside the turn.
        for (int i = 0; i < 100; ++i) {
            const auto s = json::parse(c->Get(path, preview)->body);
            // A turn that ended before the kill fails the test here, since the restart would then
            // have nothing to repair.
            ASSERT_EQ(s["turn"]["status"], "running");
            if (s["events"].size() > 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // SIGKILL cannot be caught, so the engine gets no chance to record the end of the turn
        // itself.
        engine.stop(SIGKILL);
    }
    // The same directory is what carries the account, the strategy and the interrupted turn over.
    EngineProcess again(data);
    ASSERT_TRUE(again.ready());
    auto c = again.client();
    json s;
    for (int i = 0; i < 100; ++i) {
        s = json::parse(c->Get(path, preview)->body);
        if (s["turn"]["status"] != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(s["turn"]["status"], "failed");
    EXPECT_FALSE(s["turn"]["error"].get<std::string>().empty());
    EXPECT_EQ(s["events"].back()["kind"], "error");
    EXPECT_EQ(s["points"], json::array());
    const auto resent = c->Post(path + "/messages", preview,
                                R"({"text":"BTC en 4h, RSI sous 30.","files":[],"answers":null})",
                                "application/json");
    ASSERT_EQ(resent->status, 200) << resent->body;
    // Up to 200 pauses of 25 ms, about 5 s, for a whole turn to finish.
    for (int i = 0; i < 200; ++i) {
        s = json::parse(c->Get(path, preview)->body);
        if (s["turn"]["status"] != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(s["turn"]["status"], "idle");
    EXPECT_FALSE(s["points"].empty());
    EXPECT_EQ(s["events"].back()["kind"], "cost");
}
