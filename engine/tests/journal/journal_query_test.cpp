/*
 * Drives the journal's routes end to end: requests go through the engine with a fixed clock and
 * the answers are checked as JSON. The fixture first creates the trade and idea templates, then
 * keeps their field ids by label, so that tests can write values and filters without knowing the
 * generated ids. Entries go in through the same interface and come back through the query route,
 * where filters, sorts, pages, summaries, calendar days and category groups are compared with
 * orders and figures worked out by hand. Some tests also act as a second user, to check that
 * journals stay apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "journal/journal_area.h"
#include "journal/journal_query.h"
#include "journal/journal_store.h"
#include "strategies/library/strategy_store.h"
#include "support/engine_fixture.h"

namespace tavro::journal {
namespace {

using nlohmann::json;
using support::Answer;
using support::kAlice;

constexpr std::int64_t kNow = 1'720'000'000'000;  // July 2024
constexpr std::int64_t kHour = 3600000;

// The base fixture is started with kNow, so day keys, periods and history are the same on any run.
// Tests place their events at or before that instant.
class JournalRoutes : public support::EngineFixture {
  protected:
    JournalRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override { install(areas); }

    void SetUp() override {
        // The base must be set up first, since the calls below need the engine running. A fatal
        // failure here makes GoogleTest skip the test body.
        EngineFixture::SetUp();
        const auto made = call("POST", "/api/journal/starters", R"({"starterIds":["trade","idea"]})");
        ASSERT_EQ(made.status, 200) << made.body;
        // The templates are answered in the order they were asked for, so index 0 is the trade and
        // 1 the idea.
        trade = made.body["templates"][0];
        idea = made.body["templates"][1];
        // Ids are generated on creation, so tests reach a field by its label. Trade and idea
        // fields are kept in separate maps, because both templates might use the same label.
        for (const auto& f : trade["latest"]["fields"]) fields[f["label"].get<std::string>()] = f["id"];
        for (const auto& f : idea["latest"]["fields"]) ideaFields[f["label"].get<std::string>()] = f["id"];
        setups = made.body["categories"][0];
    }

    // A trade of `r` R (entry 100, stop 90), at `at`.
    json tradeBody(double r, std::int64_t at, json extra = json::object(), json tags = json::array()) {
        // The risk is 100 - 90 = 10, so an exit at 100 + 10 * r gives exactly r: 2 exits at 120,
        // -1 at 90.
        json values = {{field("Actif"), "BTC"}, {field("Sens"), "long"}, {field("Prix d'entrée"), 100},
                       {field("Stop"), 90}, {field("Prix de sortie"), 100 + 10 * r}};
        // Runs after the defaults, so an extra value replaces one with the same label, as the sort
        // tests do with "Actif".
        for (const auto& [k, v] : extra.items()) values[field(k)] = v;
        return {{"templateId", trade["id"]}, {"templateVersion", 1}, {"eventMs", at},
                {"values", values}, {"tags", tags}, {"status", "saved"}};
    }
    std::string add(const json& body, const std::string& token = "alice") {
        // Without this step entries would share one creation time and the sort by "created" would
        // have nothing to go by.
        clock_.advance(1000);  // creation order is also time order
        const auto made = call("POST", "/api/journal/entries", body.dump(), token);
        EXPECT_EQ(made.status, 200) << made.body;
        return made.body.value("id", "");
    }
    // The defaults ask for the latest events first, on one page of up to 100 rows, which is more
    // than any test here adds. A test that needs smaller pages builds its own body.
    Answer query(json filters, json view = {{"kind", "chronological"}}, json sort = {{"key", "event"}, {"dir", "desc"}},
                 const std::string& zone = "Europe/Paris") {
        return call("POST", "/api/journal/query",
                    json{{"view", view}, {"filters", filters}, {"sort", sort}, {"offset", 0}, {"limit", 100},
                         {"timeZone", zone}}
                        .dump());
    }
    // Keeps the order of the answer, so comparing with a list checks the sort as well as the
    // selection.
    std::vector<std::string> ids(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& e : a.body["entries"]) out.push_back(e["id"]);
        return out;
    }
    // A label that the trade template lacks throws here instead of adding an empty entry to the
    // map.
    std::string field(const std::string& label) { return fields.at(label).get<std::string>(); }
    // Looks in setupsFull, which a test must fetch again after adding values; before that, the
    // lookup finds nothing and returns an empty string.
    std::string setupValue(const std::string& label) {
        for (const auto& v : setupsFull["values"])
            if (v["label"] == label) return v["id"];
        return "";
    }

    json trade, idea, setups, setupsFull;
    std::map<std::string, json> fields, ideaFields;
};

TEST_F(JournalRoutes, OverviewAfterStartersHasTemplatesCategoriesAndHistory) {
    const auto overview = call("GET", "/api/journal");
    ASSERT_EQ(overview.status, 200);
    EXPECT_FALSE(overview.body["empty"]);
    EXPECT_EQ(overview.body["templates"].size(), 2u);
    EXPECT_EQ(overview.body["categories"].size(), 2u);  // Setups, Émotions, made empty
    EXPECT_TRUE(overview.body["categories"][0]["values"].empty());
    EXPECT_TRUE(overview.body["templates"][0]["latest"]["isTrade"]);
    EXPECT_FALSE(overview.body["templates"][1]["latest"]["isTrade"]);
    EXPECT_EQ(overview.body["lowSampleThreshold"], 20);
    EXPECT_EQ(overview.body["counts"], (json{{"entries", 0}, {"drafts", 0}, {"trash", 0}}));
    // A field id is a lowercase f followed by eight hexadecimal digits, the form that filters and
    // sort keys are checked against further down.
    for (const auto& f : overview.body["templates"][0]["latest"]["fields"])
        EXPECT_TRUE(std::regex_match(f["id"].get<std::string>(), std::regex("f[0-9a-f]{8}")));

    // Asking for the same starter a second time, in a new request, is accepted and makes another
    // template.
    const auto again = call("POST", "/api/journal/starters", R"({"starterIds":["trade"]})");
    ASSERT_EQ(again.status, 200);
    const auto batch = call("GET", "/api/journal/history?batch=" + again.body["historyBatchId"].get<std::string>());
    ASSERT_EQ(batch.body["history"].size(), 1u);  // the categories already exist: shared, not made again
    EXPECT_EQ(batch.body["history"][0]["action"], "create");

    // A repeated starter, an unknown one and an empty list are refused, and the answer carries
    // issues that explain why.
    for (const char* bad : {R"({"starterIds":["trade","trade"]})", R"({"starterIds":["nope"]})", R"({"starterIds":[]})"}) {
        const auto refused = call("POST", "/api/journal/starters", bad);
        EXPECT_EQ(refused.status, 422) << bad;
        EXPECT_FALSE(refused.body["issues"].empty()) << bad;
    }
}

TEST_F(JournalRoutes, EntryIsValidatedByPathAndWritesItsHistory) {
    // Four faults in one body: a choice that is not an option, a well-formed field id that the
    // template does not have, text in a price, and a tag of 41 characters. The refusal must report
    // them together, not stop at the first.
    auto body = tradeBody(2, kNow - kHour);
    body["values"][field("Sens")] = "sideways";
    body["values"]["f00000000"] = 1;
    body["values"][field("Prix d'entrée")] = "cent";
    body["tags"] = json::array({std::string(41, 'x')});
    const auto refused = call("POST", "/api/journal/entries", body.dump());
    ASSERT_EQ(refused.status, 422);
    // A set, because the order of the issues is not part of what is checked.
    std::set<std::string> paths;
    for (const auto& i : refused.body["issues"]) paths.insert(i["path"]);
    EXPECT_EQ(paths, (std::set<std::string>{"values." + field("Sens"), "values.f00000000",
                                             "values." + field("Prix d'entrée"), "tags"}));

    // The leading hash is dropped and "plan" is a duplicate of "Plan" whatever the case; the first
    // spelling stays.
    const auto id = add(tradeBody(2, kNow - kHour, {}, {"#Plan", "plan", "fomo"}));
    const auto read = call("GET", "/api/journal/entries/" + id + "?timeZone=Europe/Paris");
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.body["entry"]["computed"]["r"], 2.0);
    // The title is made from the asset and the label of the side, not from the stored value
    // "long".
    EXPECT_EQ(read.body["entry"]["title"], "BTC · Achat");
    EXPECT_EQ(read.body["entry"]["tags"], (json{"Plan", "fomo"}));
    EXPECT_EQ(read.body["entry"]["labels"][field("Sens")], "Achat");
    EXPECT_EQ(read.body["entry"]["dayKey"], "2024-07-03");

    // The new R of -1 moves only the exit price, from 120 to 90, which is the change looked for in
    // the history below.
    auto update = tradeBody(-1, kNow - kHour);
    update.erase("templateId");
    update.erase("templateVersion");
    ASSERT_EQ(call("PUT", "/api/journal/entries/" + id, update.dump()).status, 200);
    const auto history = call("GET", "/api/journal/history?target=entry:" + id);
    ASSERT_EQ(history.body["history"].size(), 2u);
    // History comes oldest first: the update follows the creation, so it is at index 1.
    const auto& change = history.body["history"][1];
    EXPECT_EQ(change["action"], "update");
    // The loop alone would pass if the path never appeared; this flag makes its absence a failure.
    bool exitChanged = false;
    for (const auto& c : change["changes"])
        if (c["path"] == "values." + field("Prix de sortie")) {
            exitChanged = true;
            EXPECT_EQ(c["before"], 120);
            EXPECT_EQ(c["after"], 90);
        }
    EXPECT_TRUE(exitChanged);
    EXPECT_EQ(change["summary"], "Entrée « BTC · Achat » modifiée.");
}

TEST_F(JournalRoutes, AnotherUsersEntryIsUnknownByItsId) {
    const auto id = add(tradeBody(1, kNow - kHour));
    // Another user's entry answers 404, as an unknown id does, so the answer does not reveal that
    // the entry exists. The PUT sends an empty object and must get the same status.
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/api/journal/entries/" + id + "?timeZone=UTC"},
             {"POST", "/api/journal/entries/" + id + "/delete"},
             {"POST", "/api/journal/entries/" + id + "/restore"},
             {"POST", "/api/journal/entries/" + id + "/purge"},
             {"PUT", "/api/journal/entries/" + id}}) {
        const auto answer = call(method, path, method == "GET" ? "" : "{}", "bob");
        EXPECT_EQ(answer.status, 404) << method << " " << path << answer.body;
    }
    // An id that is not well formed is simply unknown, not a validation error.
    EXPECT_EQ(call("GET", "/api/journal/entries/je_nothex?timeZone=UTC").status, 404);
    const auto bobs = call("POST", "/api/journal/query",
                           R"({"view":{"kind":"chronological"},"filters":{},"sort":{"key":"event","dir":"desc"},"offset":0,"limit":100,"timeZone":"UTC"})",
                           "bob");
    EXPECT_EQ(bobs.body["total"], 0);
}

TEST_F(JournalRoutes, TrashRestoresTheStatusItHadAndPurgesOnlyFromTheTrash) {
    // A draft is used because a restore that just set "saved" would go unnoticed with a saved
    // entry.
    auto draft = tradeBody(1, kNow - kHour);
    draft["status"] = "draft";
    const auto id = add(draft);
    // The entry is not in the trash yet, so purging it is a conflict.
    EXPECT_EQ(call("POST", "/api/journal/entries/" + id + "/purge", "{}").status, 409);
    EXPECT_EQ(call("POST", "/api/journal/entries/" + id + "/delete", "{}").body["status"], "deleted");
    // An entry in the trash no longer shows up in the default query.
    EXPECT_EQ(query(json::object()).body["total"], 0);
    EXPECT_EQ(call("GET", "/api/journal/trash?timeZone=UTC").body["entries"][0]["purgeAfterDays"], 30);
    EXPECT_EQ(call("POST", "/api/journal/entries/" + id + "/restore", "{}").body["status"], "draft");
    const auto saved = call("POST", "/api/journal/entries/save", json{{"entryIds", {id}}}.dump());
    EXPECT_EQ(saved.body["saved"], 1);
    EXPECT_TRUE(saved.body["historyBatchId"].is_string());
    // The entry has to go back to the trash before the purge can succeed; after it, even a read by
    // id finds nothing.
    call("POST", "/api/journal/entries/" + id + "/delete", "{}");
    EXPECT_EQ(call("POST", "/api/journal/entries/" + id + "/purge", "{}").status, 200);
    EXPECT_EQ(call("GET", "/api/journal/entries/" + id + "?timeZone=UTC").status, 404);
}

TEST_F(JournalRoutes, FiltersTable) {
    const auto strategy = rules::createStrategy(*store_, kAlice, "Cassure", kNow);
    setupsFull = call("GET", "/api/journal").body["categories"][0];
    // Setups gets two values through the store (its editor is elsewhere).
    store_->write([&](SQLite::Database& db) {
        addCategoryValues(db, kAlice, setups["id"], {{"Cassure", "sun"}, {"Rebond", "orange"}}, kNow);
    });
    // Value ids are made by the store, so the category is read again before setupValue can find
    // them.
    setupsFull = call("GET", "/api/journal").body["categories"][0];
    const auto cassure = setupValue("Cassure");
    const auto rebond = setupValue("Rebond");

    const auto win = add(tradeBody(2, kNow - 5 * kHour, {{"Setup", cassure}, {"Notes", "Sortie 100% au plan"}}, {"plan"}));
    const auto loss = add(tradeBody(-1, kNow - 4 * kHour, {{"Setup", rebond}}, {"plan", "fomo"}));
    // These two sit on either side of the breakeven limit: 0.04 counts as breakeven and 0.05 as a
    // win.
    const auto even = add(tradeBody(0.04, kNow - 3 * kHour));  // shows as 0,0 R
    const auto edge = add(tradeBody(0.05, kNow - 2 * kHour));  // shows as +0,1 R
    // Without a stop and with no risk amount there is no R, so this trade stands for the "no_r"
    // result.
    auto noStop = tradeBody(0, kNow - kHour);
    noStop["values"].erase(field("Stop"));
    noStop["links"] = {{"strategy", {{"strategyId", strategy}, {"version", nullptr}}}};
    const auto noR = add(noStop);
    // Placed thirty minutes before kNow, it is the latest event, and as the only draft and only
    // idea it comes first wherever it matches.
    const auto anIdea = add({{"templateId", idea["id"]}, {"templateVersion", 1}, {"eventMs", kNow - 30 * 60000},
                             {"values", {{ideaFields["L'idée"].get<std::string>(), "Le 100_000 casse"}}}, {"status", "draft"}});

    struct Case {
        const char* name;
        json filters;
        std::vector<std::string> expected;  // newest first
    };
    // R bounds include both ends: -1 and 0.05 are kept. The period includes its start and excludes
    // its end, so the trade at -4 h is in and the one at -2 h is out. A null value id means no
    // value, which also holds for the idea, whose template lacks the category. The text "rebond"
    // finds a trade through the label of its category value. "100_" would also match "100%" if the
    // underscore were a wildcard.
    const std::vector<Case> cases{
        {"default", json::object(), {anIdea, noR, edge, even, loss, win}},
        {"drafts", {{"statuses", {"draft"}}}, {anIdea}},
        {"templates", {{"templateIds", {idea["id"]}}}, {anIdea}},
        {"wins", {{"result", "win"}}, {edge, win}},
        {"losses", {{"result", "loss"}}, {loss}},
        {"breakeven band", {{"result", "breakeven"}}, {even}},
        {"without R", {{"result", "no_r"}}, {noR}},
        {"R bounds", {{"rMin", -1}, {"rMax", 0.05}}, {edge, even, loss}},
        {"tags all", {{"tags", {"plan", "#FOMO"}}}, {loss}},
        {"category value", {{"categories", {{{"categoryId", setups["id"]}, {"valueIds", {cassure}}}}}}, {win}},
        {"category no value", {{"categories", {{{"categoryId", setups["id"]}, {"valueIds", {nullptr}}}}}},
         {anIdea, noR, edge, even}},
        {"category value or none", {{"categories", {{{"categoryId", setups["id"]}, {"valueIds", {rebond, nullptr}}}}}},
         {anIdea, noR, edge, even, loss}},
        {"strategy", {{"strategies", {{{"strategyId", strategy}, {"version", nullptr}}}}}, {noR}},
        {"strategy version", {{"strategies", {{{"strategyId", strategy}, {"version", 2}}}}}, {}},
        {"period", {{"fromMs", kNow - 4 * kHour}, {"toMs", kNow - 2 * kHour}}, {even, loss}},
        {"text", {{"text", "rebond"}}, {loss}},
        {"text percent is literal", {{"text", "100%"}}, {win}},
        {"text underscore is literal", {{"text", "100_"}}, {anIdea}},
        {"text percent alone matches nothing else", {{"text", "%"}}, {win}},
        {"field number", {{"fields", {{{"fieldId", field("Prix de sortie")}, {"op", "gte"}, {"value", 100.5}}}}}, {edge, win}},
        {"field choice in", {{"fields", {{{"fieldId", field("Setup")}, {"op", "in"}, {"value", {rebond}}}}}}, {loss}},
        {"field empty", {{"fields", {{{"fieldId", field("Stop")}, {"op", "empty"}, {"value", nullptr}}}}}, {anIdea, noR}},
        {"field computed", {{"fields", {{{"fieldId", field("R")}, {"op", "lt"}, {"value", 0}}}}}, {loss}},
        {"field text contains", {{"fields", {{{"fieldId", field("Notes")}, {"op", "contains"}, {"value", "PLAN"}}}}}, {win}},
    };
    for (const auto& c : cases) {
        const auto answer = query(c.filters);
        ASSERT_EQ(answer.status, 200) << c.name << answer.body;
        EXPECT_EQ(ids(answer), c.expected) << c.name;
        // The total is checked too, since it is a separate part of the answer from the rows.
        EXPECT_EQ(answer.body["total"], c.expected.size()) << c.name;
    }
}

TEST_F(JournalRoutes, RefusesBadQueriesByPath) {
    // The path is the place in the request body that the refusal must point to, with list
    // positions counted from 0, as in "filters.fields.0.op".
    struct Case {
        json body;
        const char* path;
    };
    const json view = {{"kind", "chronological"}};
    const json sort = {{"key", "event"}, {"dir", "desc"}};
    // The bodies leave out the offset and, but for the last, the limit. "f1" and "F0000000" do not
    // have the form of a field id, "gt" does not apply to the asset field, and a deleted entry
    // cannot be asked for through the statuses filter.
    const std::vector<Case> cases{
        {{{"view", view}, {"filters", json::object()}, {"sort", sort}, {"timeZone", "Mars/Olympus"}}, "timeZone"},
        {{{"view", view}, {"filters", json::object()}, {"sort", sort}, {"timeZone", "../../etc/passwd"}}, "timeZone"},
        {{{"view", {{"kind", "list"}}}, {"filters", json::object()}, {"sort", sort}, {"timeZone", "UTC"}}, "view.kind"},
        {{{"view", {{"kind", "table"}}}, {"filters", json::object()}, {"sort", sort}, {"timeZone", "UTC"}}, "view.templateId"},
        {{{"view", view}, {"filters", json::object()}, {"sort", {{"key", "title"}, {"dir", "desc"}}}, {"timeZone", "UTC"}}, "sort.key"},
        {{{"view", view}, {"filters", json::object()}, {"sort", {{"key", "field:F0000000"}, {"dir", "desc"}}}, {"timeZone", "UTC"}}, "sort.key"},
        {{{"view", view}, {"filters", {{"fields", {{{"fieldId", "f1"}, {"op", "eq"}, {"value", 1}}}}}}, {"sort", sort}, {"timeZone", "UTC"}},
         "filters.fields.0.fieldId"},
        {{{"view", view}, {"filters", {{"fields", {{{"fieldId", field("Actif")}, {"op", "gt"}, {"value", 1}}}}}}, {"sort", sort}, {"timeZone", "UTC"}},
         "filters.fields.0.op"},
        {{{"view", view}, {"filters", {{"statuses", {"deleted"}}}}, {"sort", sort}, {"timeZone", "UTC"}}, "filters.statuses"},
        {{{"view", view}, {"filters", {{"result", "big"}}}, {"sort", sort}, {"timeZone", "UTC"}}, "filters.result"},
        {{{"view", view}, {"filters", json::object()}, {"sort", sort}, {"timeZone", "UTC"}, {"limit", 201}}, "limit"},
    };
    for (const auto& c : cases) {
        const auto answer = call("POST", "/api/journal/query", c.body.dump());
        ASSERT_EQ(answer.status, 422) << c.body;
        bool found = false;
        // Other issues may come along; the expected path only has to be among them.
        for (const auto& i : answer.body["issues"]) found = found || i["path"] == c.path;
        EXPECT_TRUE(found) << c.path << " " << answer.body;
    }
}

TEST_F(JournalRoutes, SortsTable) {
    const auto a = add(tradeBody(1, kNow - 3 * kHour, {{"Actif", "SOL"}}));
    const auto b = add(tradeBody(-0.5, kNow - 2 * kHour, {{"Actif", "ADA"}}));
    // Has the latest event but no R and no stop, so it shows whether an absent value goes last or
    // is sorted as a number.
    auto none = tradeBody(0, kNow - kHour, {{"Actif", "ETH"}});
    none["values"].erase(field("Stop"));
    const auto c = add(none);
    struct Case {
        json sort;
        std::vector<std::string> expected;
    };
    // In the last case both stops are 90, so the tie goes to the later event, b before a, and c
    // without a stop closes the list.
    const std::vector<Case> cases{
        {{{"key", "event"}, {"dir", "desc"}}, {c, b, a}},
        {{{"key", "event"}, {"dir", "asc"}}, {a, b, c}},
        {{{"key", "r"}, {"dir", "desc"}}, {a, b, c}},  // without an R: last either way
        {{{"key", "r"}, {"dir", "asc"}}, {b, a, c}},
        {{{"key", "created"}, {"dir", "asc"}}, {a, b, c}},
        {{{"key", "field:" + field("Actif")}, {"dir", "asc"}}, {b, c, a}},
        {{{"key", "field:" + field("Stop")}, {"dir", "desc"}}, {b, a, c}},
    };
    for (const auto& cs : cases) {
        const auto answer = query(json::object(), {{"kind", "chronological"}}, cs.sort);
        ASSERT_EQ(answer.status, 200) << cs.sort << answer.body;
        EXPECT_EQ(ids(answer), cs.expected) << cs.sort;
    }
}

TEST_F(JournalRoutes, PagesBreakTiesByTheLatestEventThenTheId) {
    // Equal R at one instant and at another, and one without R: pages of two, put end to end,
    // give the whole order, whatever the direction.
    struct Made {
        std::string id;
        std::optional<double> r;
        std::int64_t at;
    };
    // The event instant and R are kept next to the id, so that the expected order can be computed
    // here: the ids that break ties are not known in advance.
    std::vector<Made> made;
    for (const auto& [r, at] : std::vector<std::pair<double, std::int64_t>>{
             {1, kNow - 2 * kHour}, {1, kNow - 2 * kHour}, {1, kNow - 2 * kHour}, {1, kNow - 5 * kHour},
             {-0.5, kNow - 2 * kHour}})
        made.push_back({add(tradeBody(r, at)), r, at});
    auto none = tradeBody(0, kNow - kHour);
    none["values"].erase(field("Stop"));
    made.push_back({add(none), std::nullopt, kNow - kHour});

    for (const std::string key : {"r", "event"})
        for (const bool descending : {true, false}) {
            auto expected = made;
            // For "event" the direction also applies to the id that breaks a tie. For "r" it
            // applies to R alone: ties take the latest event, then the greatest id, in both
            // directions.
            std::sort(expected.begin(), expected.end(), [&](const Made& a, const Made& b) {
                if (key == "event")
                    return a.at != b.at ? (descending ? a.at > b.at : a.at < b.at)
                                        : (descending ? a.id > b.id : a.id < b.id);
                // A trade without R goes after those with one, ascending or descending, so this
                // test comes before any use of the direction.
                if (a.r.has_value() != b.r.has_value()) return a.r.has_value();
                if (a.r && *a.r != *b.r) return descending ? *a.r > *b.r : *a.r < *b.r;
                return a.at != b.at ? a.at > b.at : a.id > b.id;
            });
            std::vector<std::string> paged;
            // Six entries fill the offsets 0, 2 and 4; the page at 6 must be empty. An unstable
            // order among equal rows would show as an id repeated or lost between two pages.
            for (int offset = 0; offset < 8; offset += 2) {
                const auto answer = call(
                    "POST", "/api/journal/query",
                    json{{"view", {{"kind", "chronological"}}}, {"filters", json::object()},
                         {"sort", {{"key", key}, {"dir", descending ? "desc" : "asc"}}},
                         {"offset", offset}, {"limit", 2}, {"timeZone", "Europe/Paris"}}
                        .dump());
                ASSERT_EQ(answer.status, 200) << answer.body;
                EXPECT_EQ(answer.body["total"], 6);
                for (const auto& id : ids(answer)) paged.push_back(id);
            }
            std::vector<std::string> order;
            for (const auto& m : expected) order.push_back(m.id);
            EXPECT_EQ(paged, order) << key << (descending ? " desc" : " asc");
        }
}

TEST_F(JournalRoutes, SummaryCountsAndDrawdownInEventOrder) {
    // In event order: +2, −1, −1.5, +1, a trade without R, an idea. Cumulative R: 2, 1, −0.5, 0.5:
    // the drawdown runs from the peak of 2 to −0.5.
    add(tradeBody(-1, kNow - 5 * kHour));
    // Added after the -1 but earlier in event time. Taken in creation order the drawdown would be
    // 1.5, not the 2.5 expected below, so the test tells the two orders apart.
    add(tradeBody(2, kNow - 6 * kHour));
    // The only trade with fees, hence the only one counted in the net figures.
    add(tradeBody(-1.5, kNow - 4 * kHour, {{"Frais", 5}, {"Taille", 1}}));
    add(tradeBody(1, kNow - 3 * kHour));
    auto noStop = tradeBody(0, kNow - 2 * kHour);
    noStop["values"].erase(field("Stop"));
    add(noStop);
    // An idea counts as an entry but not as a trade: six entries, five trades.
    add({{"templateId", idea["id"]}, {"templateVersion", 1}, {"eventMs", kNow - kHour}, {"values", json::object()}, {"status", "saved"}});
    const auto s = query(json::object()).body["summary"];
    EXPECT_EQ(s["entries"], 6);
    EXPECT_EQ(s["trades"], 5);
    EXPECT_EQ(s["withR"], 4);
    EXPECT_EQ(s["withoutR"], 1);
    EXPECT_EQ(s["wins"], 2);
    EXPECT_EQ(s["losses"], 2);
    // Rates are taken over the four trades with an R: 2 / 4 is 50 %, and the mean is 0.5 / 4 =
    // 0.125.
    EXPECT_EQ(s["winRatePct"], 50.0);
    EXPECT_EQ(s["meanR"], 0.125);
    EXPECT_EQ(s["totalR"], 0.5);
    EXPECT_EQ(s["maxDrawdownR"], 2.5);
    EXPECT_TRUE(s["lowSample"]);
    EXPECT_EQ(s["threshold"], 20);
    EXPECT_EQ(s["rNet"]["count"], 1);
    EXPECT_EQ(s["rNet"]["meanR"], -2.0);  // (−15 − 5) / 10

    // The two conditions contradict each other, so nothing matches. The mean and the drawdown are
    // then null, not zero, which would read as a real result.
    const auto none = query({{"result", "win"}, {"rMax", -5}}).body["summary"];
    EXPECT_EQ(none["withR"], 0);
    EXPECT_TRUE(none["meanR"].is_null());
    EXPECT_TRUE(none["maxDrawdownR"].is_null());
}

TEST(JournalSummary, BreakevenBandMatchesTheOneDecimalDisplay) {
    // The band is open at both ends: 0.049 is still breakeven, while 0.05 already counts as a win
    // and -0.05 as a loss.
    const std::vector<std::pair<double, int>> cases{{0.0, 0}, {0.049, 0}, {-0.049, 0}, {0.05, 1}, {-0.05, -1}, {0.3, 1}, {-2, -1}};
    for (const auto& [r, expected] : cases) EXPECT_EQ(resultOf(r), expected) << r;
    // The backslash is the escape character, so it has to be doubled itself along with the
    // escaping of % and _.
    EXPECT_EQ(likeEscaped("50%_a\\b"), "50\\%\\_a\\\\b");
}

TEST_F(JournalRoutes, CalendarDaysOfAParisMonthAcrossTheChangeOfHour) {
    // 31 March 2024 in Paris: 23 hours. An entry at 23:30 local that day belongs to the 31st.
    const std::int64_t lateOn31 = 1711920600000;  // 2024-03-31 21:30 UTC = 23:30 CEST
    add(tradeBody(1.5, lateOn31));
    // With the next line this brackets Paris midnight: one millisecond decides between the 30th
    // and the 31st.
    add(tradeBody(-1, 1711839600000));  // its very first instant, 00:00 CET
    add(tradeBody(3, 1711839600000 - 1));  // the 30th's last instant
    // The anchor is an instant in mid-March; the view covers the whole month around it.
    const json view = {{"kind", "calendar"}, {"calendar", {{"mode", "month"}, {"anchorMs", 1710500000000}}}};
    const auto paris = query(json::object(), view);
    ASSERT_EQ(paris.status, 200) << paris.body;
    const auto& days = paris.body["days"];
    ASSERT_EQ(days.size(), 31u);
    // The day adds 1.5 and -1. A day found by adding 24 hours to its start would run an hour into
    // 1 April.
    EXPECT_EQ(days[30], (json{{"day", "2024-03-31"}, {"entries", 2}, {"trades", 2}, {"totalR", 0.5}, {"withoutR", 0}}));
    EXPECT_EQ(days[29]["totalR"], 3.0);
    // A day without an R has a null total, so it can be told from a day that adds up to zero.
    EXPECT_TRUE(days[0]["totalR"].is_null());
    // From midnight on 1 March in winter time to midnight on 1 April in summer time, so 31 days
    // less one hour.
    EXPECT_EQ(paris.body["range"], (json{{"fromMs", 1709247600000}, {"toMs", 1711922400000}}));
    EXPECT_EQ(paris.body["total"], 3);

    // The same instants seen from New York: the 31st's late entry is still 31 March there too,
    // the 00:00 CET one is the 30th (18:00 EDT).
    const auto ny = query(json::object(), view, {{"key", "event"}, {"dir", "desc"}}, "America/New_York");
    EXPECT_EQ(ny.body["days"][30]["entries"], 1);
    // The instants on either side of Paris midnight both fall on the evening of the 30th in New
    // York, so the same view counts them together.
    EXPECT_EQ(ny.body["days"][29]["entries"], 2);

    const json week = {{"kind", "calendar"}, {"calendar", {{"mode", "week"}, {"anchorMs", lateOn31}}}};
    const auto w = query(json::object(), week);
    ASSERT_EQ(w.body["days"].size(), 7u);
    // The anchor is a Sunday, and weeks start on Monday: the range goes back to the 25th and still
    // has seven days.
    EXPECT_EQ(w.body["days"][0]["day"], "2024-03-25");
}

TEST_F(JournalRoutes, CategoryGroupsWithTheGroupWithoutValue) {
    store_->write([&](SQLite::Database& db) {
        addCategoryValues(db, kAlice, setups["id"], {{"Cassure", "sun"}, {"Rebond", "orange"}}, kNow);
    });
    setupsFull = call("GET", "/api/journal").body["categories"][0];
    add(tradeBody(2, kNow - 3 * kHour, {{"Setup", setupValue("Cassure")}}));
    add(tradeBody(-1, kNow - 2 * kHour, {{"Setup", setupValue("Cassure")}}));
    // Has no setup, so it has to land in the group without a value.
    add(tradeBody(1, kNow - kHour));
    const auto answer = query(json::object(), {{"kind", "category"}, {"categoryId", setups["id"]}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto& groups = answer.body["groups"];
    // One group for each value of the category, then the one without a value, whose id is null.
    // "Rebond" has no entries and is listed all the same.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]["label"], "Cassure");
    EXPECT_EQ(groups[0]["summary"]["trades"], 2);
    EXPECT_EQ(groups[0]["summary"]["totalR"], 1.0);
    EXPECT_EQ(groups[1]["summary"]["entries"], 0);
    EXPECT_TRUE(groups[2]["valueId"].is_null());
    EXPECT_EQ(groups[2]["summary"]["entries"], 1);
    EXPECT_EQ(answer.body["scope"]["labels"][0], "Par catégorie : Setups");
}

TEST_F(JournalRoutes, SavedViewsAndSettings) {
    const json body = {{"name", "Pertes > 1 R"}, {"view", {{"kind", "chronological"}}}, {"filters", {{"rMax", -1}}},
                       {"columns", nullptr}, {"sort", {{"key", "r"}, {"dir", "asc"}}}};
    const auto made = call("POST", "/api/journal/views", body.dump());
    ASSERT_EQ(made.status, 200) << made.body;
    const auto id = made.body["id"].get<std::string>();
    // The update sends the whole view again with only the name changed, and the filter read back
    // afterwards must still be there.
    auto renamed = body;
    renamed["name"] = "Grosses pertes";
    EXPECT_EQ(call("PUT", "/api/journal/views/" + id, renamed.dump()).body["name"], "Grosses pertes");
    EXPECT_EQ(call("GET", "/api/journal").body["savedViews"][0]["filters"]["rMax"], -1);
    EXPECT_EQ(call("PUT", "/api/journal/views/" + id, renamed.dump(), "bob").status, 404);
    // The name holds only spaces, and both the sort key and the direction are unknown.
    auto bad = body;
    bad["name"] = "  ";
    bad["sort"] = {{"key", "nope"}, {"dir", "up"}};
    EXPECT_EQ(call("POST", "/api/journal/views", bad.dump()).status, 422);
    EXPECT_EQ(call("POST", "/api/journal/views/" + id + "/delete", "{}").status, 200);
    EXPECT_TRUE(call("GET", "/api/journal").body["savedViews"].empty());

    const auto settings = call("PUT", "/api/journal/settings",
                               json{{"autoEntries", {{"templateId", trade["id"]}, {"disabledStrategies", {"st_a", "st_a"}}}}}.dump());
    ASSERT_EQ(settings.status, 200) << settings.body;
    // A strategy listed twice is stored once; braces round one string make a JSON array here, not
    // a string.
    EXPECT_EQ(settings.body["autoEntries"]["disabledStrategies"], (json{"st_a"}));
    // Automatic entries need a trade template, so the idea is refused where the trade was accepted
    // just above.
    EXPECT_EQ(call("PUT", "/api/journal/settings",
                   json{{"autoEntries", {{"templateId", idea["id"]}, {"disabledStrategies", json::array()}}}}.dump())
                  .status,
              422);
    EXPECT_EQ(call("GET", "/api/journal/imports").body["imports"], json::array());
}

// A rare tag is read by id and sorted apart from the event index: every page, order and figure
// must stay what the walk in event order gives for the same entries.
TEST_F(JournalRoutes, ARareTagGivesTheSameRowsAsTheWalkInEventOrder) {
    // The second user gets an entry with the same rare tag. A read by tag that forgot to check the
    // owner would return five rows instead of four.
    const auto bobs = call("POST", "/api/journal/starters", R"({"starterIds":["idea"]})", "bob");
    ASSERT_EQ(bobs.status, 200) << bobs.body;
    const auto& bobIdea = bobs.body["templates"][0];
    add({{"templateId", bobIdea["id"]}, {"templateVersion", 1}, {"eventMs", kNow - kHour},
         {"values", {{bobIdea["latest"]["fields"][0]["id"].get<std::string>(), "rare aussi"}}},
         {"tags", {"rare"}}, {"status", "saved"}},
        "bob");
    // The rare entries are numbers 0, 3, 6 and 9, with R of 1, 1, 3 and 0.5. The two equal values
    // make the sort by R depend on its tie-break as well.
    const double rs[] = {1, -1, 2, 1, -0.5, 0, 3, -2, 1, 0.5, -1, 2};
    for (int i = 0; i < 12; ++i) {
        const bool rare = i % 3 == 0;
        // Pairs share their event, so the id breaks the tie.
        add(tradeBody(rs[i], kNow - (i / 2) * kHour, {{"Notes", rare ? "repère" : "autre"}},
                      rare ? json{"rare", "commun"} : json{"commun"}));
    }
    // Sorting by event, by R and by a field value checks that the order of the rows does not
    // depend on how they were found.
    for (const json& sort : {json{{"key", "event"}, {"dir", "desc"}}, json{{"key", "r"}, {"dir", "asc"}},
                            json{{"key", "field:" + field("Prix de sortie")}, {"dir", "desc"}}}) {
        const auto byTag = query({{"tags", {"rare"}}}, {{"kind", "chronological"}}, sort);
        const auto byText = query({{"text", "repère"}}, {{"kind", "chronological"}}, sort);
        ASSERT_EQ(byTag.status, 200) << byTag.body;
        EXPECT_EQ(byTag.body["total"], 4) << sort.dump();
        EXPECT_EQ(ids(byTag), ids(byText)) << sort.dump();
        // The summary includes the drawdown, which depends on event order, so it must be equal
        // even when the rows are sorted by something else.
        EXPECT_EQ(byTag.body["summary"], byText.body["summary"]) << sort.dump();
    }
}

}  // namespace
}  // namespace tavro::journal
