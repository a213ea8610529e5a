/*
 * Drives the agent's HTTP calls inside the test process, on a fixture whose clock and turn
 * execution the tests control. A message sent over HTTP only queues a turn, which stays running
 * until the test calls runNext on the service shared with the routes. That gap lets tests stop a
 * turn, send a second message or trash the strategy before any work is done. The cases cover the
 * shape of the conversation, stops and failures, validation into locked versions, joined files,
 * and removal along with the strategy.
 */
#include <gtest/gtest.h>

#include "strategies/agent/agent_area.h"
#include "strategies/agent/agent_service.h"
#include "strategies/agent/simulated_agent.h"
#include "strategies/library/library_area.h"
#include "strategies/library/strategy_store.h"
#include "support/engine_fixture.h"

namespace tavro::agent {
namespace {

using nlohmann::json;
using support::Answer;

// Start of the fixture's clock, in milliseconds; expected timestamps and the purge time are
// computed from it.
constexpr std::int64_t kNow = 1'780'000'000'000;

// The agent's calls, the strategy library beside them; turns run when the test says so.
class AgentRoutes : public support::EngineFixture {
  protected:
    AgentRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override {
        rules::install(areas);
        // The service is kept so that tests can run its queued turns by hand; the zero delay
        // removes the pauses between steps.
        agent_ = install(areas, std::chrono::milliseconds(0));
    }
    void SetUp() override {
        // The base goes first, because the call below needs the engine it sets up.
        EngineFixture::SetUp();
        strategy_ = call("POST", "/api/rules/strategies", json{{"name", "Rebond"}}.dump())
                        .body["strategyId"];
    }

    using EngineFixture::call;
    // A file upload: its bytes and the name it is labelled with.
    Answer call(const std::string& method, const std::string& path, const std::string& body,
                const std::string& token, const std::string& fileName) {
        // The qualifier is needed: this class declares its own send, which hides the base's.
        const auto r = EngineFixture::send(
            method, path, body,
            {{"Content-Type", "application/octet-stream"}, {"X-File-Name", fileName}}, token);
        return {r.status, json::parse(r.body)};
    }

    // Valid only after SetUp has filled strategy_; a tail such as "/messages" is appended as is.
    std::string agentPath(const std::string& tail = "") {
        return "/api/rules/strategies/" + strategy_ + "/agent" + tail;
    }

    // Returns with the turn still queued, so a test can act before it runs. The defaults stand for
    // a message that answers no questions and joins no files.
    Answer send(const std::string& text, json answers = nullptr, json files = json::array()) {
        return call("POST", agentPath("/messages"),
                    json{{"text", text}, {"files", files}, {"answers", answers}}.dump());
    }

    // Plays a whole turn: sends, checks that it is reported as running, executes it with runNext,
    // then reads the conversation back. These are EXPECT checks, so a refused send is reported but
    // does not stop the test.
    json turn(const std::string& text, json answers = nullptr, json files = json::array()) {
        const auto sent = send(text, answers, files);
        EXPECT_EQ(sent.status, 200) << sent.body;
        EXPECT_EQ(sent.body["turn"]["status"], "running");
        EXPECT_TRUE(agent_->runNext());
        return call("GET", agentPath()).body;
    }

    std::shared_ptr<AgentService> agent_;
    std::string strategy_;
};

TEST_F(AgentRoutes, AnEmptyConversationHasEveryKey) {
    const auto s = call("GET", agentPath());
    ASSERT_EQ(s.status, 200) << s.body;
    EXPECT_EQ(s.body["strategyId"], strategy_);
    EXPECT_EQ(s.body["name"], "Rebond");
    EXPECT_EQ(s.body["model"], "tavro-sim-1");
    EXPECT_EQ(s.body["events"], json::array());
    EXPECT_EQ(s.body["draft"], nullptr);
    EXPECT_EQ(s.body["questions"], nullptr);
    EXPECT_EQ(
        s.body["turn"],
        (json{{"status", "idle"}, {"phase", ""}, {"startedAt", nullptr}, {"error", nullptr}}));
    EXPECT_EQ(s.body["readiness"]["ready"], false);
    EXPECT_EQ(s.body["cost"],
              (json{{"calls", 0}, {"costUsd", 0}, {"inputTokens", 0}, {"outputTokens", 0}}));
    EXPECT_EQ(s.body["versions"], json::array());
    EXPECT_TRUE(s.body["limits"]["accept"].is_array());
    // Ids are checked before any lookup; another user's strategy is unknown.
    EXPECT_EQ(call("GET", "/api/rules/strategies/st_zz/agent").status, 404);
    // Neither "st_zz" nor "1" names a strategy here, and both get the same 404 as a strategy owned
    // by someone else.
    EXPECT_EQ(call("GET", "/api/rules/strategies/1/agent").status, 404);
    EXPECT_EQ(call("GET", agentPath(), "", "bob").status, 404);
    EXPECT_EQ(call("POST", agentPath("/messages"), json{{"text", "BTC"}}.dump(), "bob").status,
              404);
}

TEST_F(AgentRoutes, ATurnTellsItsStepsThenAnswersAsksAndCounts) {
    // Moves the clock off the creation time, so that updatedAt can only match if the message
    // itself touched the strategy.
    clock_.advance(60'000);
    auto s = turn("Sur ETH en 1h, j'entre quand le prix croise au-dessus de la moyenne à 50.");
    // A message is activity: the strategy comes first in the lists.
    EXPECT_EQ(call("GET", "/api/rules/strategies").body["strategies"][0]["updatedAt"],
              kNow + 60'000);
    std::vector<std::string> kinds;
    std::int64_t last = 0;
    for (const auto& e : s["events"]) {
        kinds.push_back(e["kind"]);
        // Ids must rise strictly in list order and start above zero, the initial value of last.
        EXPECT_GT(e["id"].get<std::int64_t>(), last);
        last = e["id"];
    }
    EXPECT_EQ(kinds.front(), "trader");
    EXPECT_EQ(s["events"][0]["label"], "M1");
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "thinking"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "activity"), kinds.end());
    // Only the last three kinds are fixed; the number of thinking and activity events before them
    // is left open.
    EXPECT_EQ(std::vector<std::string>(kinds.end() - 3, kinds.end()),
              (std::vector<std::string>{"agent", "questions", "cost"}));
    // The clock is not advanced while the turn runs, which fits the 0 s in this line.
    EXPECT_EQ(s["events"].back()["text"], "2 appels au simulateur, 0 $, 0 s");
    EXPECT_EQ(s["turn"]["status"], "idle");
    EXPECT_EQ(s["cost"]["calls"], 2);
    EXPECT_EQ(s["cost"]["costUsd"], 0);
    EXPECT_GT(s["cost"]["inputTokens"].get<int>(), 10);
    EXPECT_EQ(s["questions"]["items"].size(), 2u);
    // The questions event sits just before the closing cost event: with 5 events, that is index 3.
    EXPECT_EQ(s["events"][kinds.size() - 2]["questionsId"], s["questions"]["id"]);
    EXPECT_EQ(s["draft"]["valid"], false);
    // The id is read from the first question rather than written out, so the test does not depend
    // on how points are numbered.
    const auto stopPoint = s["questions"]["items"][0]["points"][0].get<std::string>();
    EXPECT_EQ(s["readiness"]["blocking"][0], stopPoint + " attend la réponse du trader…");
    for (const auto& p : s["points"])
        for (const char* key : {"id", "topic", "words", "source", "status", "rules", "note"})
            EXPECT_TRUE(p.contains(key)) << key;
    // The calls are in the AI log, priced at nothing, under the simulation's name.
    const auto logged = store_->read([](SQLite::Database& db) {
        // Joins three aggregates into one string: two calls, a total cost of 0 and the model name
        // give "2 0 tavro-sim-1".
        return db
            .execAndGet(
                "SELECT COUNT(*) || ' ' || SUM(cost_micro_usd) || ' ' || MIN(model) FROM ai_calls")
            .getString();
    });
    EXPECT_EQ(logged, "2 0 tavro-sim-1");
}

TEST_F(AgentRoutes, SendingWhileATurnRunsIsRefusedAndStopEndsIt) {
    ASSERT_EQ(send("BTC en 4h").status, 200);
    // The first turn is still queued at this point, which is enough for a second message to be a
    // conflict.
    const auto again = send("et le stop à 2 %");
    EXPECT_EQ(again.status, 409);
    EXPECT_FALSE(again.body["error"].get<std::string>().empty());
    const auto stopped = call("POST", agentPath("/stop"), "{}");
    ASSERT_EQ(stopped.status, 200);
    // The stop does not take the turn out of the queue: runNext still finds it and brings it to
    // its stopped state.
    EXPECT_TRUE(agent_->runNext());
    const auto s = call("GET", agentPath()).body;
    EXPECT_EQ(s["turn"]["status"], "stopped");
    EXPECT_EQ(s["points"], json::array());  // a stopped turn keeps nothing
    // A stopped turn no longer blocks the conversation, so a new message is accepted.
    EXPECT_EQ(send("Stop à 2 %").status, 200);
}

// The simulated agent without its steps: the only pause of a turn is the one before the reply.
class ReplyOnly final : public AgentModel {
  public:
    std::string id() const override { return inner_.id(); }
    std::string costLine(std::int64_t calls, std::int64_t cost,
                         std::int64_t seconds) const override {
        return inner_.costLine(calls, cost, seconds);
    }
    TurnPlan plan(const Conversation& before, const TurnInput& input) const override {
        // The plan is the simulation's own, so the reply it would have given is intact; only its
        // steps go.
        auto p = inner_.plan(before, input);
        p.steps.clear();
        return p;
    }

  private:
    SimulatedAgent inner_;
};

TEST_F(AgentRoutes, AStopDuringTheLastPauseKeepsNothing) {
    // A separate service on the fixture's store and clock, called directly rather than through the
    // routes, which still use agent_.
    AgentService agent(*store_, clock_, std::make_unique<ReplyOnly>(),
                       std::chrono::milliseconds(0));
    agent.send(support::kAlice, strategy_, {"BTC en 4h, RSI sous 30.", {}, std::nullopt});
    // With no steps left to notice it, the stop has to be honoured around the pause before the
    // reply; otherwise points and a draft would be stored.
    agent.stop(support::kAlice, strategy_);
    EXPECT_TRUE(agent.runNext());
    const auto s = agent.read(support::kAlice, strategy_);
    EXPECT_EQ(s["turn"]["status"], "stopped");
    EXPECT_EQ(s["points"], json::array());
    EXPECT_EQ(s["draft"], nullptr);
    // The notice is second to last, so one more event closes the turn after it.
    EXPECT_EQ(s["events"][s["events"].size() - 2]["kind"], "notice");
}

// Trashed while its turn waits, then restored: the turn is ended, not left running for ever.
TEST_F(AgentRoutes, ATurnWhoseStrategyIsTrashedEndsAsFailed) {
    ASSERT_EQ(send("BTC en 4h, RSI sous 30.").status, 200);
    ASSERT_EQ(call("POST", "/api/rules/strategies/" + strategy_ + "/delete", "{}").status, 200);
    // The queued turn must still be taken and ended although its strategy is in the trash.
    EXPECT_TRUE(agent_->runNext());
    // Restoring comes before the read, since a trashed strategy's conversation answers 404.
    ASSERT_EQ(call("POST", "/api/rules/trash/" + strategy_ + "/restore", "{}").status, 200);
    const auto s = call("GET", agentPath()).body;
    EXPECT_EQ(s["turn"]["status"], "failed");
    EXPECT_EQ(s["events"].back()["kind"], "error");
    EXPECT_NE(s["turn"]["error"].get<std::string>().find("corbeille"), std::string::npos);
    EXPECT_EQ(s["points"], json::array());
    // The failure frees the conversation: the same message is accepted again.
    EXPECT_EQ(send("BTC en 4h, RSI sous 30.").status, 200);
}

TEST_F(AgentRoutes, ValidationIsRefusedUntilReadyThenLocksTheNextVersion) {
    auto s = turn("Sur ETH en 1h, j'entre quand le prix croise au-dessus de la moyenne à 50.");
    // The turn has left questions open, so the refusal carries the reasons that block it.
    auto refused = call("POST", agentPath("/validate"), "{}");
    ASSERT_EQ(refused.status, 422);
    ASSERT_TRUE(refused.body["blocking"].is_array());
    EXPECT_NE(refused.body["blocking"][0].get<std::string>().find(" attend la réponse du trader…"),
              std::string::npos);
    // The refused validation must not have created a version.
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + strategy_).body["versions"], json::array());

    // Answers that name no pending option are refused and change nothing.
    EXPECT_EQ(
        send("", json::array({{{"index", 0}, {"selected", {"Stop à 9 %"}}, {"other", ""}}})).status,
        422);
    // The turn asked two questions, indexes 0 and 1, so index 7 matches none, even with a free
    // text answer.
    EXPECT_EQ(send("", json::array({{{"index", 7}, {"selected", json::array()}, {"other", "2 %"}}}))
                  .status,
              422);

    // Both pending questions are answered in one message with empty text, which clears every
    // blocking reason.
    s = turn("", json::array({{{"index", 0}, {"selected", {"Stop à 2 %"}}, {"other", ""}},
                              {{"index", 1}, {"selected", {"1 % du capital"}}, {"other", ""}}}));
    EXPECT_EQ(s["readiness"], (json{{"ready", true}, {"blocking", json::array()}}));
    EXPECT_EQ(s["questions"], nullptr);
    const auto answers = std::find_if(s["events"].begin(), s["events"].end(),
                                      [](const json& e) { return e["kind"] == "answers"; });
    ASSERT_NE(answers, s["events"].end());
    // The first message was M1 and this one is M2, so the two refused sends used up no label.
    EXPECT_EQ((*answers)["label"], "M2");
    EXPECT_EQ((*answers)["items"][0]["answer"], "Stop à 2 %");

    // The draft is ready by now, so this 422 comes from the 501-character note and not from
    // readiness.
    EXPECT_EQ(
        call("POST", agentPath("/validate"), json{{"changeNote", std::string(501, 'a')}}.dump())
            .status,
        422);
    // The spaces around the note are there to show that it is stored trimmed.
    const auto validated =
        call("POST", agentPath("/validate"), json{{"changeNote", "  Première version  "}}.dump());
    ASSERT_EQ(validated.status, 200) << validated.body;
    EXPECT_EQ(validated.body["version"], 1);
    const auto& agent = validated.body["agent"];
    EXPECT_EQ(agent["draft"]["version"], 1);
    EXPECT_TRUE(agent["events"].back()["text"].get<std::string>().starts_with("Version 1 validée"));
    EXPECT_EQ(agent["versions"][0]["status"], "locked");
    EXPECT_EQ(agent["versions"][0]["changeNote"], "Première version");
    const auto detail = call("GET", "/api/rules/strategies/" + strategy_).body;
    EXPECT_EQ(detail["status"], "locked");
    EXPECT_EQ(detail["fingerprint"].get<std::string>().size(), 64u);
    // The library's view of the strategy must show the same lines as the draft that was validated.
    EXPECT_EQ(detail["lines"], agent["draft"]["lines"]);

    // The same rules are that version already.
    EXPECT_EQ(call("POST", agentPath("/validate"), "{}").status, 422);
    // A change makes a draft again, and the next validation version 2.
    s = turn("Finalement 0,5 % du capital par trade.");
    // A null version marks a draft that differs from what is locked.
    EXPECT_EQ(s["draft"]["version"], nullptr);
    EXPECT_EQ(call("POST", agentPath("/validate"), "{}").body["version"], 2);
}

TEST_F(AgentRoutes, FileChangesMoveTheRevisionAndNamesAreOnlyLabels) {
    const auto before = call("GET", agentPath()).body;
    // Text bytes named like a PDF are a text file, read as such.
    const auto added = call("POST", "/api/rules/strategies/" + strategy_ + "/files",
                            "BTC en 4h, RSI sous 30.", "alice", "plan.pdf");
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_EQ(added.body["kind"], "text");
    const auto withFile = call("GET", agentPath()).body;
    // Adding a file writes no event, so the revision is the only sign that something changed.
    EXPECT_EQ(withFile["events"], before["events"]);
    EXPECT_GT(withFile["revision"].get<int>(), before["revision"].get<int>());

    // Empty text is accepted here because a file is joined; the same text with nothing joined is
    // refused at the end of this test.
    const auto s = turn("", nullptr, json::array({added.body["id"]}));
    EXPECT_EQ(s["files"][0]["sent"], true);
    // Looks for the point drawn from the file's "BTC", whose source must be the file's id, since
    // the message had no words of its own.
    const auto market = std::find_if(s["points"].begin(), s["points"].end(), [](const json& p) {
        return p["topic"] == "Marché" && p["words"] == "BTC";
    });
    ASSERT_NE(market, s["points"].end());
    EXPECT_EQ((*market)["source"]["file"], added.body["id"]);

    // The file can be removed even though it has already been sent in a message.
    ASSERT_EQ(call("POST",
                   "/api/rules/strategies/" + strategy_ + "/files/" +
                       added.body["id"].get<std::string>() + "/delete",
                   "{}")
                  .status,
              200);
    const auto after = call("GET", agentPath()).body;
    // As with adding, deleting leaves the last event in place and only raises the revision.
    EXPECT_EQ(after["events"].back()["id"], s["events"].back()["id"]);
    EXPECT_GT(after["revision"].get<int>(), s["revision"].get<int>());
    EXPECT_EQ(after["files"], json::array());

    // A message cannot join a file the strategy does not hold, nor a malformed id.
    EXPECT_EQ(send("voici", nullptr, json::array({"fi_0123456789abcdef"})).status, 422);
    EXPECT_EQ(send("voici", nullptr, json::array({"../etc/passwd"})).status, 422);
    // One character past 20000, so length alone is enough to refuse a message.
    EXPECT_EQ(send(std::string(20001, 'a')).status, 422);
    EXPECT_EQ(send("").status, 422);
}

TEST_F(AgentRoutes, TheConversationGoesWithItsStrategy) {
    const auto added = call("POST", "/api/rules/strategies/" + strategy_ + "/files", "BTC en 4h.",
                            "alice", "n.txt");
    ASSERT_EQ(added.status, 200);
    // A full turn with a file gives the conversation real content, so that the zero count at the
    // end proves a removal.
    turn("RSI sous 30", nullptr, json::array({added.body["id"]}));
    ASSERT_EQ(call("POST", "/api/rules/strategies/" + strategy_ + "/delete", "{}").status, 200);
    // In the trash the conversation can be neither read nor written, though its rows are only
    // expected gone after the purge.
    EXPECT_EQ(call("GET", agentPath()).status, 404);
    EXPECT_EQ(send("encore").status, 404);
    // The strategy was trashed at kNow, as the clock has not moved, so this is one millisecond
    // past the retention period. The result counts the strategies purged.
    EXPECT_EQ(rules::purgeTrash(*store_, kNow + rules::kPurgeAfterMs + 1), 1);
    const auto left = store_->read([](SQLite::Database& db) {
        return db
            .execAndGet(
                "SELECT (SELECT COUNT(*) FROM agent_events) + (SELECT COUNT(*) FROM "
                "agent_conversations)")
            .getInt();
    });
    // Counts cannot be negative, so a zero sum means both tables are empty.
    EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace tavro::agent
