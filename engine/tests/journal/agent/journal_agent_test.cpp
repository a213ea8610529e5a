/*
 * Drives the journal agent through its HTTP routes, from a trader's message to the proposal it
 * gives and what applying that proposal does. The fixture installs the journal and the agent,
 * creates the trade template and keeps the service, so that a test runs each queued turn itself
 * with runNext. The usual path is a message, the state read back once the turn is idle, a pending
 * proposal picked from it, then a call to apply it. Entries, history and the AI call table are
 * then read to see what changed.
 */
#include <gtest/gtest.h>

#include "journal/agent/journal_agent_area.h"
#include "journal/agent/journal_agent_service.h"
#include "journal/journal_area.h"
#include "support/engine_fixture.h"

namespace tavro::journal::agent {
namespace {

using nlohmann::json;

// The clock starts at 09:46 UTC, which is 11:46 in Paris, the time zone that message sends.
// Entries made a few seconds later therefore fall in the Paris morning, as the sentence about the
// morning's losses needs.
constexpr std::int64_t kNow = 1'720'000'000'000;

class JournalAgent : public support::EngineFixture {
  protected:
    JournalAgent() : EngineFixture(kNow) {}
    // The service that install returns is kept in agent_, since runNext is called on it directly
    // and not through a route.
    void plugIn(app::Areas& areas) override {
        journal::install(areas);
        agent_ = install(areas, std::chrono::milliseconds(0));
    }
    // The base SetUp comes first because call needs the engine it prepares. Field ids are taken
    // from the answer and filed under their role, so the tests never write an id by hand; a field
    // with no role is left out of byRole.
    void SetUp() override {
        EngineFixture::SetUp();
        const auto s = call("POST", "/api/journal/starters", R"({"starterIds":["trade"]})");
        ASSERT_EQ(s.status, 200) << s.body;
        trade = s.body["templates"][0];
        for (const auto& f : trade["latest"]["fields"])
            if (f["role"].is_string()) byRole[f["role"].get<std::string>()] = f["id"];
    }

    // Sends one message and returns the whole state once its turn is over. The POST only starts
    // the turn, so its answer still says "running"; runNext then carries it out and the GET must
    // find it "idle". A test that needs a turn still running, or stopped, has to post by itself.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    json message(const std::string& text, const std::string& intent, json answers = nullptr,
                 const std::string& conversation = "journal") {
        const auto a = call("POST", "/api/journal/agent/messages",
                            json{{"conversation", conversation},
                                 {"text", text},
                                 {"attachments", json::array()},
                                 {"answers", answers},
                                 {"intent", intent},
                                 {"scope", {{"view", {{"kind", "chronological"}, {"categoryId", nullptr}, {"templateId", nullptr}, {"calendar", nullptr}}},
                                            {"filters", json::object()}, {"widen", false}, {"timeZone", "Europe/Paris"},
                                            {"includeStrategies", false}}}}
                                .dump());
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(a.body["turn"]["status"], "running");
        EXPECT_TRUE(agent_->runNext());
        const auto after = call("GET", "/api/journal/agent?conversation=" + conversation);
        EXPECT_EQ(after.body["turn"]["status"], "idle") << after.body;
        return after.body;
    }
    // Saves a long BTC trade and returns its id. The stop is always 10 under the entry price, so
    // entry(100, 110) is a gain, entry(100, 90) a loss and entry(100, 100) flat. The clock moves
    // by a second first, which gives each entry its own event time.
    std::string entry(double entryPrice, double exitPrice) {
        clock_.advance(1000);
        const auto a = call("POST", "/api/journal/entries",
                            json{{"templateId", trade["id"]}, {"templateVersion", 1}, {"eventMs", clock_.nowMs()},
                                 {"values", {{byRole["asset"], "BTC"}, {byRole["side"], "long"},
                                             {byRole["entry_price"], entryPrice}, {byRole["stop_price"], entryPrice - 10},
                                             {byRole["exit_price"], exitPrice}}},
                                 {"tags", json::array()}, {"status", "saved"}, {"attachments", json::array()}}
                                .dump());
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body["id"];
    }
    // Gives the first pending proposal of that kind, or a JSON null when there is none. A proposal
    // already applied or stale is passed over, so callers test the result with is_object or
    // is_null before they read it.
    static json proposalOf(const json& state, const std::string& kind) {
        for (const auto& p : state["proposals"])
            if (p["kind"] == kind && p["status"] == "pending") return p;
        return nullptr;
    }

    std::shared_ptr<JournalAgentService> agent_;
    json trade;
    std::map<std::string, json> byRole;
};

TEST_F(JournalAgent, AQuickEntryBecomesOnePrefillThatGivesOneEntry) {
    const auto state = message("long ETH sur cassure, entré 3 120, stop 3 090, sorti 3 180", "quick_entry");
    // Events rise, and the turn shows its steps and its honest cost.
    std::int64_t last = 0;
    std::set<std::string> kinds;
    for (const auto& e : state["events"]) {
        // Strictly greater: two events with the same id would fail too.
        EXPECT_GT(e["id"].get<std::int64_t>(), last);
        last = e["id"];
        kinds.insert(e["kind"]);
        if (e["kind"] == "cost") {
            EXPECT_EQ(e["text"], "1 appel au simulateur, 0 $, 0 s");
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"trader", "thinking", "activity", "agent", "proposal", "cost"}));
    EXPECT_EQ(state["model"], "tavro-sim-1");
    EXPECT_EQ(state["cost"]["calls"], 1);
    EXPECT_EQ(state["cost"]["costUsd"], 0);
    const auto p = proposalOf(state, "prefill");
    ASSERT_TRUE(p.is_object()) << state;
    const auto& values = p["payload"]["values"];
    EXPECT_EQ(values[byRole["asset"].get<std::string>()], "ETH");
    EXPECT_EQ(values[byRole["side"].get<std::string>()], "long");
    EXPECT_EQ(values[byRole["entry_price"].get<std::string>()], 3120);
    EXPECT_EQ(values[byRole["stop_price"].get<std::string>()], 3090);
    EXPECT_EQ(values[byRole["exit_price"].get<std::string>()], 3180);
    // The Setups category starts empty: "cassure" is said back, not invented.
    std::string reply;
    // Each agent event replaces the one before, so reply ends up as the last thing the agent said.
    for (const auto& e : state["events"])
        if (e["kind"] == "agent") reply = e["text"];
    EXPECT_NE(reply.find("« sur cassure »"), std::string::npos) << reply;

    const auto applied = call("POST", "/api/journal/agent/proposals/" + p["id"].get<std::string>() + "/apply",
                              R"({"conversation":"journal"})");
    ASSERT_EQ(applied.status, 200) << applied.body;
    EXPECT_EQ(applied.body["proposal"]["status"], "applied");
    EXPECT_EQ(applied.body["result"]["entry"]["values"], values);
    // The exit is 60 above the entry and the stop 30 below it: (3180 - 3120) / (3120 - 3090) = 2.
    EXPECT_EQ(applied.body["result"]["computed"]["r"], 2);

    // One entry per prefill: the second create is refused with the first entry's id.
    json create{{"templateId", trade["id"]}, {"templateVersion", 1}, {"eventMs", kNow}, {"values", values},
                {"tags", json::array()}, {"status", "draft"}, {"attachments", json::array()},
                {"origin", {{"actor", "agent"}, {"proposalId", p["id"]}}}};
    // Applying the prefill did not use up its one entry: this first create still passes. The
    // proposalId in origin is what ties the entry to the prefill, and what makes the same body
    // fail the second time.
    const auto first = call("POST", "/api/journal/entries", create.dump());
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.body["status"], "draft");
    const auto again = call("POST", "/api/journal/entries", create.dump());
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["entryId"], first.body["id"]);

    // The call is in the AI spend, at no cost, under the simulated model.
    store_->read([&](SQLite::Database& db) {
        // No filter or order is needed, as this test ran a single turn that made a single call.
        SQLite::Statement q(db, "SELECT service, model, cost_micro_usd FROM ai_calls");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getString(), "journal.agent");
        EXPECT_EQ(q.getColumn(1).getString(), "tavro-sim-1");
        EXPECT_EQ(q.getColumn(2).getInt64(), 0);
    });
}

// The sentence gives two entry prices and denies the stop, so two questions are asked and no
// prefill is made until both have an answer.
TEST_F(JournalAgent, ANegationOrTwoPricesAreAskedThenTheAnswerFillsIt) {
    auto state = message("long ETH, entré 3 120, pas de stop, entré 3 125, sorti 3 180", "quick_entry");
    EXPECT_TRUE(proposalOf(state, "prefill").is_null());
    ASSERT_TRUE(state["pending"].is_object()) << state;
    // items points into state, so it must not be read once state is assigned again further down.
    // The entry index is a plain number and stays usable.
    const auto& items = state["pending"]["items"];
    ASSERT_EQ(items.size(), 2u);
    // The order of the two questions is not relied on: the stop question is found by its header
    // and the other index follows from it.
    std::size_t stop = items[0]["header"] == "Stop" ? 0 : 1, entry = 1 - stop;
    // Labels group thousands with a no-break space, and the answer below sends the label back with
    // that same character.
    EXPECT_EQ(items[entry]["options"][0]["label"], "3\u00a0120");
    EXPECT_EQ(items[entry]["options"][1]["label"], "3\u00a0125");
    // Only one of them answered: the other stays asked, still no prefill.
    state = message("", "chat", json::array({{{"index", entry}, {"selected", {"3\u00a0125"}}, {"other", ""}}}));
    EXPECT_TRUE(proposalOf(state, "prefill").is_null());
    ASSERT_TRUE(state["pending"].is_object());
    ASSERT_EQ(state["pending"]["items"].size(), 1u);
    EXPECT_EQ(state["pending"]["items"][0]["header"], "Stop");
    // The index is now 0: the list holds only what is still asked, so positions shift after each
    // answer.
    state = message("", "chat", json::array({{{"index", 0}, {"selected", {"Laisser vide"}}, {"other", ""}}}));
    const auto p = proposalOf(state, "prefill");
    ASSERT_TRUE(p.is_object()) << state;
    EXPECT_EQ(p["payload"]["values"][byRole["entry_price"].get<std::string>()], 3125);
    // Leaving the stop empty writes no value at all, not a zero or a null, and the field is listed
    // as missing.
    EXPECT_FALSE(p["payload"]["values"].contains(byRole["stop_price"].get<std::string>()));
    EXPECT_EQ(p["payload"]["missing"], json::array({byRole["stop_price"]}));
}

TEST_F(JournalAgent, ABatchIsAppliedAsOneUndoableBatchHonouringExclusions) {
    // All three are in the view that message sends, so the batch first counts 3. Excluding b at
    // apply time leaves 2.
    const auto a = entry(100, 110), b = entry(100, 90), c = entry(100, 100);
    auto state = message("ajoute l'étiquette matin aux entrées de la vue", "chat");
    const auto p = proposalOf(state, "batch");
    ASSERT_TRUE(p.is_object()) << state;
    EXPECT_EQ(p["preview"]["count"], 3);
    const auto applied = call("POST", "/api/journal/agent/proposals/" + p["id"].get<std::string>() + "/apply",
                              json{{"conversation", "journal"}, {"edits", {{"exclude", {b}}}}}.dump());
    ASSERT_EQ(applied.status, 200) << applied.body;
    EXPECT_EQ(applied.body["result"]["entries"], 2);
    const auto batch = applied.body["result"]["historyBatchId"].get<std::string>();
    // Returns a copy of the tags: an auto return type drops the reference into the answer, which
    // is gone when the lambda ends.
    auto tagsOf = [&](const std::string& id) {
        return call("GET", "/api/journal/entries/" + id + "?timeZone=UTC").body["entry"]["tags"];
    };
    EXPECT_EQ(tagsOf(a), json::array({"matin"}));
    EXPECT_EQ(tagsOf(b), json::array());
    EXPECT_EQ(tagsOf(c), json::array({"matin"}));
    // One history row per changed entry, all under the same batch id; the excluded entry has none.
    const auto history = call("GET", "/api/journal/history?batch=" + batch);
    ASSERT_EQ(history.body["history"].size(), 2u);
    EXPECT_EQ(history.body["history"][0]["actor"], "agent");
    EXPECT_EQ(call("POST", "/api/journal/agent/proposals/" + p["id"].get<std::string>() + "/apply",
                   R"({"conversation":"journal"})").status, 409);
    // Undoing one row takes back the whole batch: 2 entries are undone from the id of a single
    // row.
    const auto undo = call("POST", "/api/journal/history/" + history.body["history"][0]["id"].get<std::string>() + "/undo", "{}");
    ASSERT_EQ(undo.status, 200) << undo.body;
    EXPECT_EQ(undo.body["undone"], 2);
    EXPECT_EQ(tagsOf(a), json::array());
    EXPECT_EQ(tagsOf(c), json::array());
}

TEST_F(JournalAgent, ABatchOverAnEntryChangedSinceIsStaleAndDoesNothing) {
    const auto a = entry(100, 110), b = entry(100, 90);
    const auto state = message("ajoute l'étiquette revue", "chat");
    const auto p = proposalOf(state, "batch");
    ASSERT_TRUE(p.is_object());
    // The edit is made a second after the proposal, and only to b. The refusal still covers the
    // whole batch, so a must keep its empty tags as well.
    clock_.advance(1000);
    const auto edited = call("GET", "/api/journal/entries/" + b + "?timeZone=UTC").body["entry"];
    ASSERT_EQ(call("PUT", "/api/journal/entries/" + b,
                   json{{"eventMs", edited["eventMs"]}, {"values", edited["values"]}, {"tags", {"autre"}},
                        {"status", "saved"}, {"attachments", json::array()}, {"links", {{"strategy", nullptr}}}}.dump())
                  .status,
              200);
    const auto refused = call("POST", "/api/journal/agent/proposals/" + p["id"].get<std::string>() + "/apply",
                              R"({"conversation":"journal"})");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(call("GET", "/api/journal/entries/" + a + "?timeZone=UTC").body["entry"]["tags"], json::array());
    const auto after = call("GET", "/api/journal/agent?conversation=journal");
    // Read by position, because proposalOf returns pending proposals only and this one has just
    // left that status.
    EXPECT_EQ(after.body["proposals"][0]["status"], "stale");
}

TEST_F(JournalAgent, AViewOfTheLossesComesFromTheQueryEngine) {
    entry(100, 110);
    entry(100, 90);
    const auto state = message("Montre-moi mes pertes du matin", "chat");
    const auto p = proposalOf(state, "view");
    ASSERT_TRUE(p.is_object()) << state;
    // Of the two entries only the one that went from 100 to 90 is a loss, so the scope shown
    // before applying counts 1.
    EXPECT_EQ(p["preview"]["scope"]["entries"], 1);
    EXPECT_EQ(p["payload"]["filters"]["result"], "loss");
    const auto applied = call("POST", "/api/journal/agent/proposals/" + p["id"].get<std::string>() + "/apply",
                              R"({"conversation":"journal"})");
    ASSERT_EQ(applied.status, 200) << applied.body;
    EXPECT_EQ(applied.body["result"]["filters"]["result"], "loss");
}

TEST_F(JournalAgent, CapturesAreNotReadAndAStopKeepsNothing) {
    auto state = message("Analyse les captures", "analyse_captures");
    const auto& events = state["events"];
    std::string reply;
    for (const auto& e : events)
        if (e["kind"] == "agent") reply = e["text"];
    EXPECT_NE(reply.find("je ne lis pas les images"), std::string::npos);
    EXPECT_NE(reply.find("pas un modèle d'IA réel"), std::string::npos);
    EXPECT_TRUE(state["pending"].is_object());

    // Posted without message, which would run the turn to its end. The turn has to be still
    // running for the next post to get a 409 and for the stop to have something to stop.
    ASSERT_EQ(call("POST", "/api/journal/agent/messages",
                   R"({"conversation":"journal","text":"long ETH, entré 3 120","intent":"quick_entry"})").status,
              200);
    EXPECT_EQ(call("POST", "/api/journal/agent/messages",
                   R"({"conversation":"journal","text":"encore","intent":"chat"})").status,
              409);
    ASSERT_EQ(call("POST", "/api/journal/agent/stop", R"({"conversation":"journal"})").status, 200);
    // The stop came before the turn was run, yet runNext still finds the turn. It ends as
    // "stopped" and leaves no prefill, although the sentence held an asset and a price.
    EXPECT_TRUE(agent_->runNext());
    state = call("GET", "/api/journal/agent?conversation=journal").body;
    EXPECT_EQ(state["turn"]["status"], "stopped");
    EXPECT_TRUE(proposalOf(state, "prefill").is_null());
}

TEST_F(JournalAgent, AReviewConversationBelongsToAnEntryOfTheUser) {
    const auto id = entry(100, 110);
    // The conversation is named "entry-" plus the entry id without its first three characters.
    // Another user asking for it gets the same 404 as a name that fits no entry.
    EXPECT_EQ(call("GET", "/api/journal/agent?conversation=entry-" + id.substr(3)).status, 200);
    EXPECT_EQ(call("GET", "/api/journal/agent?conversation=entry-" + id.substr(3), "", "bob").status, 404);
    EXPECT_EQ(call("GET", "/api/journal/agent?conversation=entry-zz").status, 404);
    const auto state = message("Fais la revue", "review", nullptr, "entry-" + id.substr(3));
    EXPECT_EQ(state["pending"]["items"].size(), 2u);
}

}  // namespace
}  // namespace tavro::journal::agent
