/*
 * Drives the journal's HTTP routes from the outside and checks status codes, issue paths and
 * stored values. SetUp makes one category, draft() describes a template that uses it, and the
 * helpers post templates, entries and captures for the tests to revise, merge, trash, purge or
 * undo. Ids handed out by the engine are kept and sent back in later calls, since a revision, a
 * merge or an undo names what it touches by id. Time is moved by hand through clock_.
 */
#include <gtest/gtest.h>

#include <functional>

#include "journal/journal_area.h"
#include "support/engine_fixture.h"

namespace tavro::journal {
namespace {

using nlohmann::json;
using support::Answer;

constexpr std::int64_t kNow = 1'720'000'000'000;
// In milliseconds, like kNow: 24 * 3600 * 1000 = 86,400,000.
constexpr std::int64_t kDay = 24 * 3600 * 1000LL;

// Tests address template fields by their position in draft() and category values by their position
// in SetUp, so the order of both lists matters: fields[5] is the mood choice and values[0] is
// Cassure. Add new ones at the end.
class JournalShaping : public support::EngineFixture {
  protected:
    JournalShaping() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override { install(areas); }

    void SetUp() override {
        // The override replaces the base set-up, so that one has to be called explicitly, before
        // the first request.
        EngineFixture::SetUp();
        const auto c = call("POST", "/api/journal/categories",
                            R"({"name":"Setup","values":[{"label":"Cassure","color":"sun"},{"label":"Retest","color":"ember"},{"label":"Range","color":"sand"}]})");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its category.
        ASSERT_EQ(c.status, 200) << c.body;
        category = c.body;
        for (const auto& v : category["values"]) vals[v["label"].get<std::string>()] = v["id"];
    }

    // A valid draft that the tests bend in one place or another. Field ids are chosen here, but
    // the mood option at fields[5] has none and receives one when the template is created. The
    // asset is the one required field.
    json draft() const {
        return {{"name", "Trade"},
                {"fields",
                 {{{"id", "f00000001"}, {"label", "Actif"}, {"type", "text"}, {"role", "asset"}, {"required", true}},
                  {{"id", "f00000002"}, {"label", "Sens"}, {"type", "choice"}, {"role", "side"},
                   {"options", {{{"id", "long"}, {"label", "Long"}}, {{"id", "short"}, {"label", "Short"}}}}},
                  {{"id", "f00000003"}, {"label", "Entrée"}, {"type", "price"}, {"role", "entry_price"}},
                  {{"id", "f00000004"}, {"label", "Sortie"}, {"type", "price"}, {"role", "exit_price"}},
                  {{"id", "f00000005"}, {"label", "Setup"}, {"type", "multichoice"}, {"categoryId", category["id"]}},
                  {{"id", "f00000006"}, {"label", "Humeur"}, {"type", "choice"}, {"options", {{{"label", "Calme"}}}}},
                  {{"id", "f00000007"}, {"label", "Captures"}, {"type", "image"}, {"role", "screenshot"}},
                  {{"id", "f00000008"}, {"label", "R"}, {"type", "computed"}, {"formula", "r"}}}},
                {"cardFields", {"f00000001", "f00000002"}},
                {"changeNote", nullptr}};
    }
    // Returns the whole answer, with the template beside its version. It uses EXPECT because
    // ASSERT returns without a value and does not compile in a function that has to return one.
    json makeTemplate() {
        const auto a = call("POST", "/api/journal/templates", draft().dump());
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body;
    }
    // Writes one entry against version 1 and returns its id, or an empty string if the answer has
    // none. The clock moves on a second per entry while eventMs stays at kNow, so the time of
    // writing differs but the time of the event does not.
    std::string entry(const std::string& templateId, json values, const std::string& status = "saved",
                      json attachments = json::array()) {
        clock_.advance(1000);
        // An empty {} arrives as a null json: contains() answers false on it and operator[] turns
        // it into an object, so the asset is still sent. A test about a missing asset has to build
        // its own body.
        if (!values.contains("f00000001")) values["f00000001"] = "BTC";  // the required asset
        const auto a = call("POST", "/api/journal/entries",
                            json{{"templateId", templateId}, {"templateVersion", 1}, {"eventMs", kNow},
                                 {"values", values}, {"tags", json::array()}, {"status", status},
                                 {"attachments", attachments}}
                                .dump());
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body.value("id", "");
    }
    // Uploads a small PNG and returns its attachment id. The name given back by the engine goes
    // into lastName, which the next call overwrites.
    std::string capture(const std::string& name = "capture.png") {
        // The explicit length is needed because the literal holds NUL bytes and would otherwise
        // stop at the first. Signature 8, chunk length 4, IHDR 4, width 4 and height 4 make 24
        // bytes, for an image of 16 by 16.
        std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24);
        // Zeros bring it to 56 bytes; there is no pixel data, and the upload is still expected to
        // pass.
        png += std::string(32, '\0');
        const auto r = send("POST", "/api/journal/attachments", png,
                            {{"Content-Type", "application/octet-stream"}, {"X-File-Name", name}});
        EXPECT_EQ(r.status, 200) << r.body;
        lastName = json::parse(r.body)["name"];
        return json::parse(r.body)["id"];
    }
    std::string lastName;
    // An answer without issues gives an empty list, so the caller's comparison fails instead of
    // throwing.
    std::vector<std::string> issuePaths(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& i : a.body.value("issues", json::array())) out.push_back(i["path"]);
        return out;
    }

    json category;
    // Label to value id. Look up only labels sent in SetUp: operator[] silently adds an empty id
    // for another one.
    std::map<std::string, std::string> vals;
};

TEST_F(JournalShaping, EveryPutAppendsAVersionAndAnIdenticalDraftChangesNothing) {
    const auto made = makeTemplate();
    const auto id = made["template"]["id"].get<std::string>();
    EXPECT_EQ(made["version"]["version"], 1);
    EXPECT_TRUE(made["version"]["isTrade"]);
    // The new option got its id here; the side kept its fixed ones.
    const auto mood = made["version"]["fields"][5]["options"][0]["id"].get<std::string>();
    // Nine characters, the same length as the field ids in draft().
    EXPECT_EQ(mood.size(), 9u);
    const auto written = entry(id, {{"f00000001", "BTC"}, {"f00000006", mood}});

    auto next = draft();
    // The saved option must come back under its id; the "saved option kept" case below shows that
    // replacing it with one that has no id is refused.
    next["fields"][5]["options"][0]["id"] = mood;
    std::swap(next["fields"][2], next["fields"][3]);  // a reorder alone is a change
    const auto v2 = call("PUT", "/api/journal/templates/" + id, next.dump());
    ASSERT_EQ(v2.status, 200) << v2.body;
    EXPECT_EQ(v2.body["version"]["version"], 2);
    EXPECT_EQ(v2.body["version"]["fields"][2]["id"], "f00000004");

    const auto same = call("PUT", "/api/journal/templates/" + id, next.dump());
    EXPECT_EQ(same.status, 409);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(same.body["error"].get<std::string>().rfind("Rien n'a changé", 0), 0u) << same.body;

    // A field left out stays, archived; the entry keeps the version it was written with.
    next["fields"].erase(0);
    // cardFields still names f00000001, which this draft leaves out; the revision passes all the
    // same.
    const auto v3 = call("PUT", "/api/journal/templates/" + id, next.dump());
    ASSERT_EQ(v3.status, 200) << v3.body;
    EXPECT_EQ(v3.body["version"]["fields"].back()["id"], "f00000001");
    EXPECT_TRUE(v3.body["version"]["fields"].back()["archived"]);
    EXPECT_EQ(call("GET", "/api/journal/entries/" + written + "?timeZone=UTC").body["entry"]["templateVersion"], 1);
    const auto read = call("GET", "/api/journal/templates/" + id);
    // One POST and two accepted PUTs make three, listed newest first; the identical draft added
    // none.
    EXPECT_EQ(read.body["versions"].size(), 3u);
    EXPECT_EQ(read.body["versions"][0]["version"], 3);

    // Without its side the template is no longer a trade template.
    next["fields"][0]["archived"] = true;
    // The erase above moved the fields up by one, so index 0 is now f00000002, the side.
    EXPECT_FALSE(call("PUT", "/api/journal/templates/" + id, next.dump()).body["version"]["isTrade"]);
}

TEST_F(JournalShaping, EachRuleOfADraftAnswers422AtItsPath) {
    const auto made = makeTemplate();
    const auto id = made["template"]["id"].get<std::string>();
    const auto mood = made["version"]["fields"][5]["options"][0]["id"];
    // One change to a valid draft and the path its issue must have. With revision set, the draft
    // goes by PUT against the saved template, for rules that compare with what is stored;
    // otherwise it goes by POST. Every case expects a refusal, so the saved template should stay
    // at version 1 and the cases do not depend on their order.
    struct Case {
        const char* name;
        bool revision;
        std::function<void(json&)> change;
        std::string path;
    };
    // For an id or role held twice, the issue falls on the second holder: entry_price at fields 2
    // and 3 gives fields.3.role.
    const std::vector<Case> cases{
        {"empty name", false, [](json& d) { d["name"] = "  "; }, "name"},
        {"bad field id", false, [](json& d) { d["fields"][0]["id"] = "x1"; }, "fields.0.id"},
        {"repeated field id", false, [](json& d) { d["fields"][1]["id"] = "f00000001"; }, "fields.1.id"},
        {"empty label", false, [](json& d) { d["fields"][2]["label"] = ""; }, "fields.2.label"},
        {"role held twice", false, [](json& d) { d["fields"][3]["role"] = "entry_price"; }, "fields.3.role"},
        {"role unfit for type", false, [](json& d) { d["fields"][0]["role"] = "entry_price"; }, "fields.0.role"},
        {"side with other options", false,
         [](json& d) { d["fields"][1]["options"] = {{{"label", "Haut"}}, {{"label", "Bas"}}}; }, "fields.1.options"},
        {"unknown category", false, [](json& d) { d["fields"][4]["categoryId"] = "jc_0000000000000000"; }, "fields.4.categoryId"},
        {"choice without a source", false, [](json& d) { d["fields"][5].erase("options"); }, "fields.5.categoryId"},
        {"option without label", false, [](json& d) { d["fields"][5]["options"][0]["label"] = " "; }, "fields.5.options"},
        {"computed without formula", false, [](json& d) { d["fields"][7].erase("formula"); }, "fields.7.formula"},
        {"card field unknown", false, [](json& d) { d["cardFields"] = {"f99999999"}; }, "cardFields.0"},
        {"card too full", false,
         [](json& d) { d["cardFields"] = {"f00000001", "f00000002", "f00000003", "f00000004", "f00000005", "f00000006", "f00000007"}; },
         "cardFields"},
        {"too many options", false,
         [](json& d) {
             // Labels o0 to o50 all differ, which leaves the count of 51 as the thing that is
             // wrong.
             d["fields"][5]["options"] = json::array();
             for (int i = 0; i < 51; ++i) d["fields"][5]["options"].push_back({{"label", "o" + std::to_string(i)}});
         },
         "fields.5.options"},
        {"saved type kept", true, [](json& d) { d["fields"][2]["type"] = "number"; }, "fields.2.type"},
        {"saved option kept", true, [](json& d) { d["fields"][5]["options"] = {{{"label", "Autre"}}}; }, "fields.5.options"},
        {"saved category kept", true, [&](json& d) {
             // Both sources change here, but the issue must name the category that was saved, not
             // the options put in its place.
             d["fields"][4].erase("categoryId");
             d["fields"][4]["options"] = json::array();
         }, "fields.4.categoryId"},
        {"side only on a new field", true, [&](json& d) {
             // The old holder gives up the role first, so this is not a role held twice. The saved
             // option keeps its id, so it does not count as removed either.
             d["fields"][1]["role"] = nullptr;
             d["fields"][5]["role"] = "side";
             d["fields"][5]["options"] = {{{"id", mood}, {"label", "Calme"}}};
         }, "fields.5.role"},
    };
    for (const auto& c : cases) {
        auto d = draft();
        // Set before the change runs, so a case can still replace the options.
        if (c.revision) d["fields"][5]["options"][0]["id"] = mood;
        c.change(d);
        const auto a = c.revision ? call("PUT", "/api/journal/templates/" + id, d.dump())
                                  : call("POST", "/api/journal/templates", d.dump());
        // EXPECT lets the loop go on after a failure, and the case name tells which one it was.
        EXPECT_EQ(a.status, 422) << c.name << " " << a.body;
        const auto paths = issuePaths(a);
        // The path only has to be among the issues, as one change can upset several things:
        // renaming field 0 to x1 also leaves cardFields pointing at an id the draft no longer has.
        EXPECT_NE(std::find(paths.begin(), paths.end(), c.path), paths.end()) << c.name << " " << a.body;
    }
}

TEST_F(JournalShaping, TemplateDeletesOnlyWhenUnused) {
    const auto unused = makeTemplate()["template"]["id"].get<std::string>();
    // The same draft posted twice gives two templates; neither the name nor the field ids have to
    // be unique between them.
    const auto used = makeTemplate()["template"]["id"].get<std::string>();
    const auto e = entry(used, {{"f00000001", "ETH"}});
    ASSERT_EQ(call("POST", "/api/journal/entries/" + e + "/delete", "{}").status, 200);
    EXPECT_EQ(call("POST", "/api/journal/templates/" + used + "/delete", "{}").status, 409);  // the trash counts
    EXPECT_EQ(call("POST", "/api/journal/templates/" + unused + "/delete", "{}").status, 200);
    EXPECT_EQ(call("GET", "/api/journal/templates/" + unused).status, 404);
    // A template that cannot be deleted because entries refer to it can still be archived.
    const auto archived = call("POST", "/api/journal/templates/" + used + "/archive", R"({"archived":true})");
    EXPECT_TRUE(archived.body["archived"]);
}

TEST_F(JournalShaping, MergeRewritesLiveEntriesAndUndoesAsOneBatch) {
    const auto tpl = makeTemplate()["template"]["id"].get<std::string>();
    // Three situations for the value to be merged: beside its target, alone in a draft, and in the
    // trash.
    const auto both = entry(tpl, {{"f00000005", {vals["Cassure"], vals["Retest"]}}});
    const auto one = entry(tpl, {{"f00000005", {vals["Cassure"]}}}, "draft");
    const auto trashed = entry(tpl, {{"f00000005", {vals["Cassure"]}}});
    ASSERT_EQ(call("POST", "/api/journal/entries/" + trashed + "/delete", "{}").status, 200);
    const auto catId = category["id"].get<std::string>();

    EXPECT_EQ(call("POST", "/api/journal/categories/" + catId + "/merge",
                   json{{"from", vals["Cassure"]}, {"into", vals["Cassure"]}}.dump()).status, 422);
    const auto merged = call("POST", "/api/journal/categories/" + catId + "/merge",
                             json{{"from", vals["Cassure"]}, {"into", vals["Retest"]}}.dump());
    ASSERT_EQ(merged.status, 200) << merged.body;
    // The saved entry and the draft; the trashed one is not counted.
    EXPECT_EQ(merged.body["entries"], 2);
    auto valuesOf = [&](const std::string& id) {
        return call("GET", "/api/journal/entries/" + id + "?timeZone=UTC").body["entry"]["values"]["f00000005"];
    };
    EXPECT_EQ(valuesOf(both), json({vals["Retest"]}));  // deduplicated
    EXPECT_EQ(valuesOf(one), json({vals["Retest"]}));
    EXPECT_EQ(valuesOf(trashed), json({vals["Cassure"]}));  // the trash is left alone
    // The merged value is not removed from the category: it stays at its index and points to the
    // value that replaced it.
    EXPECT_EQ(merged.body["category"]["values"][0]["mergedInto"], vals["Retest"]);
    // Into an archived value is refused, and a merged value is not unarchived by hand.
    EXPECT_EQ(call("POST", "/api/journal/categories/" + catId + "/merge",
                   json{{"from", vals["Range"]}, {"into", vals["Cassure"]}}.dump()).status, 422);
    EXPECT_EQ(call("PUT", "/api/journal/categories/" + catId + "/values/" + vals["Cassure"], R"({"archived":false})").status, 409);

    const auto batch = call("GET", "/api/journal/history?batch=" + merged.body["historyBatchId"].get<std::string>());
    // Two rewritten entries and the category itself, all under one batch id.
    ASSERT_EQ(batch.body["history"].size(), 3u);
    // Naming any record of the batch is enough: only history[0] is sent, and all three are undone.
    const auto undo = call("POST", "/api/journal/history/" + batch.body["history"][0]["id"].get<std::string>() + "/undo", "{}");
    ASSERT_EQ(undo.status, 200) << undo.body;
    EXPECT_EQ(undo.body["undone"], 3);
    EXPECT_EQ(undo.body["history"]["action"], "undo");
    for (const auto& r : undo.body["records"]) EXPECT_FALSE(r["undoneBy"].is_null());
    // The full list is back in its first order, although the merge had reduced it to one value.
    EXPECT_EQ(valuesOf(both), json({vals["Cassure"], vals["Retest"]}));
    EXPECT_EQ(valuesOf(one), json({vals["Cassure"]}));
    const auto cat = call("GET", "/api/journal").body["categories"][0]["values"][0];
    EXPECT_FALSE(cat["archived"]);
    EXPECT_TRUE(cat["mergedInto"].is_null());
    // A value renames and archives through its own path; a merged one only comes back by undo.
    const auto valuePath = "/api/journal/categories/" + catId + "/values/";
    EXPECT_EQ(call("PUT", valuePath + vals["Range"], R"({"label":"Cassure"})").status, 422);  // worn
    EXPECT_EQ(call("PUT", valuePath + vals["Range"], R"({"label":"Plage"})").body["values"][2]["label"], "Plage");
    // Labels are compared without regard to case: "plage" collides with the "Plage" set just
    // above, so the rename has to come first.
    EXPECT_EQ(call("POST", "/api/journal/categories/" + catId + "/values", R"({"label":"plage","color":"sun"})").status, 422);
    // Undone once only.
    EXPECT_EQ(call("POST", "/api/journal/history/" + batch.body["history"][1]["id"].get<std::string>() + "/undo", "{}").status, 409);
}

TEST_F(JournalShaping, UndoIsRefusedOnceALaterChangeMovedTheSameThing) {
    const auto tpl = makeTemplate()["template"]["id"].get<std::string>();
    const auto id = entry(tpl, {{"f00000001", "BTC"}});
    // Sends the entry again with another asset, one second later, so each call adds a change to
    // its history.
    auto put = [&](const std::string& asset) {
        clock_.advance(1000);
        return call("PUT", "/api/journal/entries/" + id,
                    json{{"eventMs", kNow}, {"values", {{"f00000001", asset}}}, {"tags", json::array()},
                         {"status", "saved"}, {"attachments", json::array()}, {"links", {{"strategy", nullptr}}}}
                        .dump());
    };
    ASSERT_EQ(put("ETH").status, 200);
    ASSERT_EQ(put("SOL").status, 200);
    const auto history = call("GET", "/api/journal/history?target=entry:" + id).body["history"];
    // Oldest first: created with BTC, then changed to ETH, then to SOL.
    ASSERT_EQ(history.size(), 3u);
    // This is the change from BTC to ETH. SOL was written over it since, and undoing it now would
    // lose that later value.
    const auto refused = call("POST", "/api/journal/history/" + history[1]["id"].get<std::string>() + "/undo", "{}");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["error"].get<std::string>().rfind("Impossible d'annuler", 0), 0u) << refused.body;
    // The latest one undoes, and the one before it then can too.
    EXPECT_EQ(call("POST", "/api/journal/history/" + history[2]["id"].get<std::string>() + "/undo", "{}").status, 200);
    // With SOL taken back to ETH, nothing later stands in the way, and this one takes ETH back to
    // BTC.
    EXPECT_EQ(call("POST", "/api/journal/history/" + history[1]["id"].get<std::string>() + "/undo", "{}").status, 200);
    const auto read = call("GET", "/api/journal/entries/" + id + "?timeZone=UTC").body;
    EXPECT_EQ(read["entry"]["values"]["f00000001"], "BTC");
    EXPECT_EQ(read["history"].back()["action"], "undo");

    // A template version undoes into a new version that has the old shape back.
    auto next = draft();
    // Version 1 is still the latest here; with its option id sent back, the name is the one real
    // change.
    next["fields"][5]["options"][0]["id"] = call("GET", "/api/journal/templates/" + tpl).body["versions"][0]["fields"][5]["options"][0]["id"];
    next["name"] = "Trade court";
    ASSERT_EQ(call("PUT", "/api/journal/templates/" + tpl, next.dump()).status, 200);
    const auto tplHistory = call("GET", "/api/journal/history?target=template:" + tpl).body["history"];
    ASSERT_EQ(call("POST", "/api/journal/history/" + tplHistory.back()["id"].get<std::string>() + "/undo", "{}").status, 200);
    const auto back = call("GET", "/api/journal/templates/" + tpl).body;
    // The number never steps back: the rename made version 2, and undoing it adds version 3 with
    // the name of version 1.
    EXPECT_EQ(back["template"]["latestVersion"], 3);
    EXPECT_EQ(back["template"]["name"], "Trade");
}

TEST_F(JournalShaping, PurgeTakesTheCapturesNothingElseUses) {
    const auto tpl = makeTemplate()["template"]["id"].get<std::string>();
    // The uploads run from left to right, so lastName holds the answer to the third.
    const auto own = capture(), shared = capture(), joined = capture("graphique.jpg");
    EXPECT_EQ(lastName, "graphique.png");  // the bytes decide, never the name
    // An entry can hold a capture as the value of an image field or in its attachments. This one
    // holds all three captures, and the next entry also holds the shared one.
    const auto gone = entry(tpl, {{"f00000007", {own, shared}}}, "saved", {joined});
    entry(tpl, {{"f00000007", {shared}}});
    const auto trashed = call("POST", "/api/journal/entries/" + gone + "/delete", "{}");
    EXPECT_EQ(trashed.body["status"], "deleted");
    // Long enough for the trash to give up the entry.
    clock_.advance(31 * kDay);
    EXPECT_EQ(call("GET", "/api/journal/trash?timeZone=UTC").body["entries"].size(), 0u);
    auto status = [&](const std::string& id) { return send("GET", "/api/journal/attachments/" + id, "", {}).status; };
    EXPECT_EQ(status(own), 404);
    EXPECT_EQ(status(joined), 404);
    // The second entry, still live, keeps this one from being removed.
    EXPECT_EQ(status(shared), 200);

    // A restored entry finds its status of before the trash.
    const auto kept = entry(tpl, {}, "draft");
    call("POST", "/api/journal/entries/" + kept + "/delete", "{}");
    // A draft is used because "saved" is the usual status, and a restore that simply set that
    // would go unnoticed.
    EXPECT_EQ(call("POST", "/api/journal/entries/" + kept + "/restore", "{}").body["status"], "draft");
}

TEST_F(JournalShaping, AProposalGivesOneEntryAndRequiredHoldsForSavedOnly) {
    const auto tpl = makeTemplate()["template"]["id"].get<std::string>();
    // Built by hand because entry() would fill in the asset, whose absence is the point here.
    json body{{"templateId", tpl}, {"templateVersion", 1}, {"eventMs", kNow}, {"values", json::object()},
              {"tags", json::array()}, {"status", "saved"}, {"attachments", json::array()},
              {"origin", {{"actor", "agent"}, {"proposalId", "p-1"}}}};
    const auto missing = call("POST", "/api/journal/entries", body.dump());
    EXPECT_EQ(missing.status, 422);
    EXPECT_EQ(issuePaths(missing), std::vector<std::string>{"values.f00000001"});
    body["status"] = "draft";
    // The refused attempt above did not use up the proposal: the same proposalId still gives its
    // first entry here.
    const auto first = call("POST", "/api/journal/entries", body.dump());
    ASSERT_EQ(first.status, 200) << first.body;
    const auto again = call("POST", "/api/journal/entries", body.dump());
    EXPECT_EQ(again.status, 409);
    // The conflict names the entry that the proposal already gave.
    EXPECT_EQ(again.body["entryId"], first.body["id"]);

    // Saving drafts in bulk names the incomplete one by its index.
    const auto complete = entry(tpl, {{"f00000001", "BTC"}}, "draft");
    // In order: the draft without its asset, a complete draft, and an id that does not exist. The
    // exact comparison of paths also proves that the complete one raises no issue.
    const auto save = call("POST", "/api/journal/entries/save",
                           json{{"entryIds", {first.body["id"], complete, "je_0000000000000000"}}}.dump());
    EXPECT_EQ(save.status, 422);
    EXPECT_EQ(issuePaths(save), (std::vector<std::string>{"entryIds.0", "entryIds.2"}));
    // The second issue in the list, which is about entryIds.2, not about the entry at index 1.
    EXPECT_EQ(save.body["issues"][1]["message"], "Entrée introuvable.");
}

}  // namespace
}  // namespace tavro::journal
