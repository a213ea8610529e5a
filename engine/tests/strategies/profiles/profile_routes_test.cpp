/*
 * Drives the profile routes end to end over a store and a clock set by the fixture: editing, AI
 * steps, trials, backtests, locking and import into a strategy. Requests go through the HTTP
 * layer, while backtests are finished by separate service objects opened on the same store, so
 * progress has to survive in the database. Most tests start from a profile with one validated
 * entry rule and follow the order the routes enforce, checking the refusal before the success. Row
 * counts read straight from the database confirm what the answers claim.
 */
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "rules/canonical.h"
#include "strategies/library/library_area.h"
#include "strategies/library/strategy_seed.h"
#include "strategies/profiles/profile_content.h"
#include "strategies/profiles/profile_service.h"
#include "strategies/profiles/profiles_area.h"
#include "support/engine_fixture.h"

namespace tavro::profiles {
namespace {

using nlohmann::json;
using support::kAlice;

constexpr std::int64_t kNow = 1'797'800'000'000;  // December 2026

// Installs the rules area beside the profiles one because the last test imports a profile through
// a strategy route. The helpers build on one another: readyProfile creates and saves a profile
// through the routes, finish carries its backtest to the end, and rows looks underneath at the
// stored tables.
class ProfileRoutes : public support::EngineFixture {
  protected:
    ProfileRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override {
        rules::install(areas);
        install(areas);
    }

    std::string base(const std::string& id, int v = 1) {
        return "/api/profiles/" + id + "/versions/" + std::to_string(v);
    }
    // A profile whose content can be locked once backtested.
    std::string readyProfile(json* content = nullptr) {
        const auto made = call("POST", "/api/profiles", R"({"template":"trend"})");
        // EXPECT is used here since the ASSERT macros return without a value and so compile only
        // in functions returning void.
        EXPECT_EQ(made.status, 200) << made.body;
        const auto id = made.body["profile"]["profileId"].get<std::string>();
        auto c = made.body["profile"]["content"];
        c["guide"]["rules"] = {
            {{"id", "R1"},
             {"kind", "entry_long"},
             {"text", "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 50."},
             {"status", "validated"},
             {"origin", "trader"},
             {"replaces", nullptr},
             {"source", ""}}};
        const auto saved = call("PUT", base(id), json{{"content", c}, {"changeNote", ""}}.dump());
        EXPECT_EQ(saved.status, 200) << saved.body;
        // Hands back the content exactly as it was sent, so a caller can compute its fingerprint
        // or validate it again.
        if (content) *content = c;
        return id;
    }
    // Takes the backtest over in another service (as a restarted engine would) and ends it.
    json finish(const std::string& id, const std::string& backtestId, int firstSteps = 1000) {
        // A second service on the same store knows nothing of the run but what was saved. It must
        // recover first, then resume the backtest by id, and only then step.
        ProfileService other(*store_, clock_);
        other.recover();
        other.resume(kAlice, id, backtestId);
        other.step(firstSteps);
        // A small firstSteps stops the run midway. A third service then recovers, must find the
        // backtest marked incomplete, and takes it up again, so the run passes through two
        // restarts instead of one.
        if (firstSteps < 1000) {
            ProfileService third(*store_, clock_);
            third.recover();
            EXPECT_EQ(third.backtest(kAlice, id, backtestId)["status"], "incomplete");
            third.resume(kAlice, id, backtestId);
            // step returns false once nothing is left to do, which ends the loop; the work happens
            // in the condition, so the body stays empty.
            while (third.step(1000)) {
            }
            return third.backtest(kAlice, id, backtestId);
        }
        while (other.step(1000)) {
        }
        return other.backtest(kAlice, id, backtestId);
    }
    std::int64_t rows(const std::string& sql) {
        return store_->read([&](SQLite::Database& db) {
            SQLite::Statement q(db, sql);
            // Steps once and reads the first column, so the query has to yield at least one row,
            // as a COUNT(*) does even when nothing matches.
            q.executeStep();
            return q.getColumn(0).getInt64();
        });
    }
};

TEST(ProfileFingerprint, IsTheRulesCanonicalHashAndIgnoresSpelling) {
    const auto a = json::parse(
        R"({"name":"x","frame":{"maxLeverage":3,"markets":["BTC"]},"guide":{"summary":"é"}})");
    const auto b = json::parse(
        R"({"guide":{"summary":"é"},"frame":{"markets":["BTC"],"maxLeverage":3.0},"name":"x"})");
    // The two texts differ in key order and in 3 against 3.0, and neither may change the hash.
    // Raising the leverage to 4 below is a change of meaning and must.
    EXPECT_EQ(contentFingerprint(a), contentFingerprint(b));
    EXPECT_EQ(contentFingerprint(a), rules::fingerprint(a));
    auto c = a;
    c["frame"]["maxLeverage"] = 4;
    EXPECT_NE(contentFingerprint(a), contentFingerprint(c));
    EXPECT_EQ(contentFingerprint(a).size(), 64u);
}

TEST_F(ProfileRoutes, RefusesFaultsByTheirPath) {
    const auto made = call("POST", "/api/profiles", R"({"template":"blank"})").body;
    const auto id = made["profile"]["profileId"].get<std::string>();
    const auto content = made["profile"]["content"];
    // Pairs one edit that breaks the content with the path the first reported issue must carry.
    struct Row {
        std::function<void(json&)> spoil;
        std::string path;
    };
    const std::vector<Row> rows = {
        {[](json& c) { c["frame"]["markets"] = json::array(); }, "content.frame.markets"},
        {[](json& c) { c["frame"]["markets"] = {"NOPE"}; }, "content.frame.markets[0]"},
        {[](json& c) { c["guide"]["summary"] = std::string(4001, 'a'); }, "content.guide.summary"},
        {[](json& c) {
             // Every field but the text is filled in as in readyProfile, so the single space is
             // the one fault: blank text counts as missing.
             c["guide"]["rules"] = {{{"id", "R1"},
                                     {"kind", "entry_long"},
                                     {"text", " "},
                                     {"status", "validated"},
                                     {"origin", "trader"},
                                     {"replaces", nullptr},
                                     {"source", ""}}};
         },
         "content.guide.rules[0].text"},
        {[](json& c) {
             c["guide"]["indicators"] = {{{"kind", "rsi"}, {"interval", "4h"}, {"period", 14}}};
         },
         "content.guide.indicators[0].interval"},
        {[](json& c) { c["frame"]["riskPerTradePct"] = 40; }, "content.frame.riskPerTradePct"},
        {[](json& c) { c["extra"] = 1; }, "content.extra"},
    };
    for (const auto& row : rows) {
        // Each row spoils a fresh copy, so faults never add up and the first issue can only come
        // from this row.
        auto c = content;
        row.spoil(c);
        const auto a = call("PUT", base(id), json{{"content", c}, {"changeNote", ""}}.dump());
        EXPECT_EQ(a.status, 422) << row.path;
        // Stops the test when the list is empty, since the next line reads its first element.
        ASSERT_FALSE(a.body["issues"].empty()) << row.path;
        EXPECT_EQ(a.body["issues"][0]["path"], row.path) << a.body;
        // This route takes the bare content, without the wrapper the PUT uses, yet reports paths
        // with the same "content." prefix. Readiness stays null as long as the content has faults.
        const auto v = call("POST", "/api/profiles/validate", c.dump()).body;
        EXPECT_EQ(v["issues"][0]["path"], row.path);
        EXPECT_TRUE(v["readiness"].is_null());
    }
}

TEST_F(ProfileRoutes, LocksOnlyOnceTheContentIsBacktested) {
    json content;
    const auto id = readyProfile(&content);
    auto refused = call("POST", base(id) + "/lock", "{}");
    EXPECT_EQ(refused.status, 409);
    // A single entry means the validated rule already meets the other conditions and the backtest
    // alone holds the lock back.
    ASSERT_EQ(refused.body["readiness"].size(), 1u) << refused.body;
    EXPECT_EQ(refused.body["readiness"][0]["id"], "backtest");
    EXPECT_EQ(refused.body["readiness"][0]["ok"], false);

    // One day and one pass is the short form of a run: 24 hours on two markets make 48 decisions.
    const auto started = call("POST", base(id) + "/backtests", R"({"days":1,"passes":1})");
    ASSERT_EQ(started.status, 200) << started.body;
    EXPECT_EQ(started.body["status"], "running");
    const auto done = finish(id, started.body["backtestId"].get<std::string>());
    EXPECT_EQ(done["status"], "done");

    // The same content validated again shows the check done.
    const auto v = call("POST", "/api/profiles/validate", content.dump()).body;
    // The request carries the content and no profile id, so the finished backtest is matched by
    // what was tested. Editing the content afterwards would therefore call for another backtest.
    EXPECT_EQ(v["readiness"].back()["id"], "backtest");
    EXPECT_EQ(v["readiness"].back()["ok"], true);
    EXPECT_EQ(v["fingerprint"], contentFingerprint(content));

    const auto locked = call("POST", base(id) + "/lock", "{}");
    ASSERT_EQ(locked.status, 200) << locked.body;
    EXPECT_EQ(locked.body["profile"]["status"], "locked");
    EXPECT_EQ(locked.body["profile"]["fingerprint"], contentFingerprint(content));

    // A locked version refuses edits and the AI steps with their reasons.
    const auto edit = call("PUT", base(id), json{{"content", content}, {"changeNote", "x"}}.dump());
    // The content is unchanged and only the note differs, so the refusal depends on the version's
    // status and not on what the edit contains.
    EXPECT_EQ(edit.status, 409);
    EXPECT_EQ(edit.body["error"], texts::locked);
    for (const char* task : {"questions", "rules", "triggers"}) {
        const auto ai = call("POST", base(id) + "/ai/" + task, "{}");
        EXPECT_EQ(ai.status, 409);
        EXPECT_EQ(ai.body["error"], texts::lockedAi);
    }
    const auto next = call("POST", "/api/profiles/" + id + "/versions", "{}");
    ASSERT_EQ(next.status, 200);
    // A locked version is continued by a new draft that records the version it came from, here 2
    // based on 1.
    EXPECT_EQ(next.body["profile"]["version"], 2);
    EXPECT_EQ(next.body["profile"]["basedOn"], 1);
    EXPECT_EQ(next.body["profile"]["status"], "draft");
}

TEST_F(ProfileRoutes, AiStepsRefuseWhatTheyCannotDoYetAndLogTheirCalls) {
    const auto made = call("POST", "/api/profiles", R"({"template":"trend"})").body;
    const auto id = made["profile"]["profileId"].get<std::string>();
    auto t = call("POST", base(id) + "/ai/triggers", "{}");
    // The template brings sentences but no validated entry rule yet, so there is nothing to turn
    // into triggers.
    EXPECT_EQ(t.status, 409);
    EXPECT_EQ(t.body["error"], texts::noEntryRule);

    const auto q = call("POST", base(id) + "/ai/questions", "{}");
    ASSERT_EQ(q.status, 200) << q.body;
    EXPECT_GT(q.body["ai"]["addedQuestions"].get<int>(), 1);
    EXPECT_EQ(q.body["ai"]["costUsd"], 0);
    EXPECT_NE(q.body["ai"]["model"].get<std::string>().find("sim"), std::string::npos);
    // Kept because the refusal text below is built from the number of questions still open.
    const int pending = q.body["ai"]["addedQuestions"].get<int>();
    const auto again = call("POST", base(id) + "/ai/questions", "{}");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["error"], questionsPendingText(pending));
    // Open questions block the rules step as well as a second round of questions.
    EXPECT_EQ(call("POST", base(id) + "/ai/rules", "{}").body["error"], texts::rulesPending);

    // Answered, the rules come from the trader's sentences as they stand.
    auto content = q.body["profile"]["content"];
    // Every clarification needs an answer before the rules step accepts the profile, and the
    // answers have to be saved first because the step reads the stored version.
    for (auto& c : content["guide"]["clarifications"]) c["answer"] = "Sous le dernier creux.";
    ASSERT_EQ(call("PUT", base(id), json{{"content", content}, {"changeNote", ""}}.dump()).status,
              200);
    const auto r = call("POST", base(id) + "/ai/rules", "{}");
    ASSERT_EQ(r.status, 200) << r.body;
    const auto& rulesList = r.body["profile"]["content"]["guide"]["rules"];
    ASSERT_EQ(rulesList.size(), 3u);
    EXPECT_EQ(rulesList[0]["kind"], "entry_long");
    EXPECT_EQ(rulesList[1]["kind"], "entry_short");
    EXPECT_EQ(rulesList[2]["kind"], "exit");
    // Rules written by the AI step arrive as proposals; the trader has to validate them before
    // they count for triggers.
    EXPECT_EQ(rulesList[0]["status"], "proposed");

    // Validated, the entry rules become triggers when they name the profile's own indicators.
    content = r.body["profile"]["content"];
    for (auto& rule : content["guide"]["rules"]) rule["status"] = "validated";
    ASSERT_EQ(call("PUT", base(id), json{{"content", content}, {"changeNote", ""}}.dump()).status,
              200);
    const auto tr = call("POST", base(id) + "/ai/triggers", "{}");
    ASSERT_EQ(tr.status, 200) << tr.body;
    // "quand il repasse dessous" names no indicator: said, not guessed.
    EXPECT_EQ(tr.body["ai"]["addedTriggers"], 1);
    ASSERT_EQ(tr.body["ai"]["untranslatable"].size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // message begins with the rule's id.
    EXPECT_EQ(tr.body["ai"]["untranslatable"][0].get<std::string>().rfind("R2 : ", 0), 0u);
    const auto& trig = tr.body["profile"]["content"]["guide"]["triggers"][0];
    EXPECT_EQ(trig["conditions"][0]["comparison"], "crosses_above");
    // A line is named by interval, kind and period, so the 50-period EMA on 4h candles reads
    // 4h.ema50.
    EXPECT_EQ(trig["conditions"][0]["right"]["line"], "4h.ema50");

    // Three steps succeeded: questions, rules and triggers. The three refused requests before them
    // left no row, so a refusal comes before any model call is logged.
    EXPECT_EQ(
        rows("SELECT COUNT(*) FROM ai_calls WHERE service = 'profiles' AND cost_micro_usd = 0"), 3);
    EXPECT_EQ(tr.body["aiUsage"]["calls"], 3);
}

TEST_F(ProfileRoutes, KeepsTheAiOutOfATrialUntilItIsRevealed) {
    const auto id = readyProfile();
    const auto trial = call("POST", base(id) + "/trials", "{}");
    ASSERT_EQ(trial.status, 200) << trial.body;
    const auto tid = trial.body["trialId"].get<std::string>();
    const auto path = "/api/profiles/" + id + "/trials/" + tid;
    EXPECT_EQ(trial.body["size"], 8);
    // Before the reveal, a situation must not even contain these keys; an empty value would still
    // tell the trader that something is held back.
    for (const auto& s : trial.body["situations"]) {
        for (const char* secret : {"ai", "at", "kind", "result", "explanation", "exampleAdded"})
            EXPECT_FALSE(s.contains(secret)) << secret;
    }
    EXPECT_TRUE(trial.body["score"].is_null());
    const auto one = call("GET", path + "/situations/1").body;
    // The snapshot is the blind kind, with times shifted so that the moment of decision reads 0.
    EXPECT_EQ(one["snapshot"]["at"], 0);  // the date stays hidden
    EXPECT_FALSE(one["situation"].contains("ai"));
    EXPECT_EQ(one["snapshot"]["series"][0]["candles"].back()["t"].get<std::int64_t>() % 1, 0);

    EXPECT_EQ(call("POST", path + "/run", "{}").status, 409);  // the trader answers first
    const json decision{{"entry", "long"},
                        {"stopPrice", 1},
                        {"targetPrice", nullptr},
                        {"exitLong", false},
                        {"exitShort", false},
                        {"rulesCited", {"R1"}},
                        {"justification", "Tendance."}};
    // An answer with only the entry is refused as malformed; the full decision above spells out
    // each field, using null for a target that is not set.
    EXPECT_EQ(call("PUT", path + "/situations/1/answer", json{{"entry", "long"}}.dump()).status,
              422);
    // Situations are numbered from 1 in the path but from 0 in the returned array. Even after the
    // eighth answer nothing is revealed, because only the run does that.
    for (int n = 1; n <= 8; ++n) {
        const auto a =
            call("PUT", path + "/situations/" + std::to_string(n) + "/answer", decision.dump());
        ASSERT_EQ(a.status, 200) << a.body;
        EXPECT_FALSE(a.body["situations"][0].contains("ai"));
        EXPECT_FALSE(a.body["revealed"].get<bool>());
    }
    const auto run = call("POST", path + "/run", "{}");
    ASSERT_EQ(run.status, 200) << run.body;
    EXPECT_TRUE(run.body["revealed"].get<bool>());
    // Eight situations with three AI answers each make 24, the same number of rows expected in
    // ai_calls below.
    EXPECT_EQ(run.body["aiAnswered"], 24);
    const auto& s = run.body["situations"][0];
    ASSERT_EQ(s["ai"].size(), 3u);
    EXPECT_NE(s["ai"][0]["model"].get<std::string>().find("sim"), std::string::npos);
    EXPECT_TRUE(s["kind"] == "random" || s["kind"] == "move");
    // Recounts the agreements from the single results, adding 1 for each true, so the score is
    // checked against its own details and not a fixed number.
    int agreements = 0;
    for (const auto& x : run.body["situations"]) agreements += x["result"]["agrees"].get<bool>();
    EXPECT_EQ(run.body["score"]["agreements"], agreements);
    // Cases are grouped by the trader's entry: the same long decision was given eight times, so
    // all eight fall under long.
    EXPECT_EQ(run.body["score"]["byCase"]["long"]["situations"], 8);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ai_calls WHERE task = 'trial'"), 24);
    // Once the AI's answers are visible, the trader's own can no longer be changed.
    EXPECT_EQ(call("PUT", path + "/situations/1/answer", decision.dump()).status, 409);

    const auto ex = call("POST", path + "/situations/2/example", "{}");
    ASSERT_EQ(ex.status, 200) << ex.body;
    EXPECT_EQ(ex.body["profile"]["profile"]["content"]["guide"]["examples"].size(), 1u);
    // Situation 2 in the path is index 1 here. The one response returns both the profile, with its
    // new example, and the trial, with the situation marked.
    EXPECT_TRUE(ex.body["trial"]["situations"][1]["exampleAdded"].get<bool>());
}

TEST_F(ProfileRoutes, ResumesAnIncompleteBacktestWithoutAskingTwice) {
    const auto id = readyProfile();
    // Two identical backtests: the first runs with one handover, the second is cut off after
    // step(10) and resumed. Comparing them shows whether the interruption leaves a trace.
    const auto a = call("POST", base(id) + "/backtests", R"({"days":1,"passes":3})").body;
    const auto b = call("POST", base(id) + "/backtests", R"({"days":1,"passes":3})").body;
    EXPECT_EQ(a["expectedUpFront"], 144);  // 24 hours, two markets, three passes
    const auto whole = finish(id, a["backtestId"].get<std::string>());
    const auto resumed = finish(id, b["backtestId"].get<std::string>(), 10);
    ASSERT_EQ(resumed["status"], "done");
    EXPECT_EQ(resumed["obtained"], 144);
    // Counts stored decisions for the interrupted run alone; more than 144 would mean some were
    // saved twice.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM profile_decisions WHERE backtest_id = '" +
                   b["backtestId"].get<std::string>() + "'"),
              144);
    // Reports and consistency must match the uninterrupted run exactly, so results cannot depend
    // on where a run was stopped.
    EXPECT_EQ(resumed["passReports"], whole["passReports"]);
    EXPECT_EQ(resumed["consistency"], whole["consistency"]);
    ASSERT_EQ(whole["passReports"].size(), 3u);
    const auto& report = whole["passReports"][0];
    EXPECT_EQ(report["capital"], "10000.00");
    EXPECT_TRUE(report["complete"].get<bool>());
    // Each pass asks once per hour and market: 24 times 2 is 48.
    EXPECT_EQ(report["asked"], 48);
    // Both runs together: 2 times 144 is 288. A decision asked again after the restart would push
    // this higher even if it were stored only once.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ai_calls WHERE task = 'backtest'"), 288);

    const auto list = call("GET", base(id) + "/backtests").body;
    EXPECT_EQ(list["backtests"].size(), 2u);
    EXPECT_TRUE(list["backtests"][0]["current"].get<bool>());
    const auto d = call("GET", "/api/profiles/" + id + "/backtests/" +
                                   a["backtestId"].get<std::string>() + "/decisions?pass=2")
                       .body;
    // The pass filter leaves a third of the 144 decisions.
    EXPECT_EQ(d["decisions"].size(), 48u);
    EXPECT_EQ(d["decisions"][0]["model"], "tavro-sim-decision-swing-1");
}

TEST_F(ProfileRoutes, KeepsProfilesApartPerUser) {
    const auto id = readyProfile();
    // Another user gets 404, the same answer as for a profile that does not exist, so the reply
    // does not give away that the id is taken.
    EXPECT_EQ(call("GET", base(id), "", "bob").status, 404);
    EXPECT_TRUE(call("GET", "/api/profiles", "", "bob").body["profiles"].empty());
    EXPECT_EQ(call("GET", "/api/profiles").body["profiles"].size(), 1u);
}

TEST_F(ProfileRoutes, JoinsAProfileToAStrategyAsText) {
    const auto id = readyProfile();
    // The import needs a strategy owned by the same user, so the library is seeded for her and its
    // first strategy is used.
    const auto strategy = rules::seedLibrary(*store_, kAlice, kNow)[0];
    const auto path = "/api/rules/strategies/" + strategy + "/agent/import-profile";
    const auto a = call("POST", path, json{{"profileId", id}, {"version", 1}}.dump());
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body["name"], "Ancien profil - Suivi de tendance (v1).txt");
    EXPECT_EQ(a.body["sent"], false);
    // Only version 1 was created, so asking for version 4 finds nothing. The last call names a
    // valid pair but comes from a user who owns neither the strategy nor the profile.
    EXPECT_EQ(call("POST", path, json{{"profileId", id}, {"version", 4}}.dump()).status, 404);
    EXPECT_EQ(call("POST", path, json{{"profileId", id}, {"version", 1}}.dump(), "bob").status,
              404);
}

}  // namespace
}  // namespace tavro::profiles
