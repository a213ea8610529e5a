/*
 * Drives the strategy routes as a client would: requests go through the engine fixture with only
 * this area installed, and statuses and bodies are checked. `call` exchanges JSON, while `send`
 * carries raw bytes and headers for the file routes; both act as Alice unless another user is
 * named. Most tests start from the seeded library and pick a strategy by its position in the
 * returned ids, so they depend on the order in which the seed creates them. Time moves only when a
 * test sets the fixture's clock.
 */
#include <gtest/gtest.h>

#include "strategies/files/strategy_files.h"
#include "strategies/library/library_area.h"
#include "strategies/library/strategy_seed.h"
#include "strategies/library/strategy_store.h"
#include "support/engine_fixture.h"

namespace tavro::rules {
namespace {

using nlohmann::json;
using support::kAlice;

constexpr std::int64_t kNow = 1'780'000'000'000;

// The strategy routes alone.
class StrategyRoutes : public support::EngineFixture {
  protected:
    // The fixture's clock starts at the instant the seed is given, so times in answers can be
    // compared exactly.
    StrategyRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override { install(areas); }

    // Positions matter to the callers: 0 has two locked versions, 1 has two versions and is the
    // one sent to the trash.
    std::vector<std::string> seed() { return seedLibrary(*store_, kAlice, kNow); }
};

TEST_F(StrategyRoutes, CreateThenReadTheEmptyStrategy) {
    // The spaces around the name are trimmed before it is stored.
    const auto created = call("POST", "/api/rules/strategies", R"({"name":"  Ma cassure  "})");
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_EQ(created.body["name"], "Ma cassure");
    const auto id = created.body["strategyId"].get<std::string>();

    const auto list = call("GET", "/api/rules/strategies");
    ASSERT_EQ(list.body["strategies"].size(), 1u);
    // The whole object is compared, so an added, renamed or missing key fails as well. Without a
    // version, the number is 0, the status `empty`, and the type and last run are null rather than
    // left out.
    EXPECT_EQ(list.body["strategies"][0], (json{{"strategyId", id},
                                                {"name", "Ma cassure"},
                                                {"market", ""},
                                                {"timeframe", ""},
                                                {"latestVersion", 0},
                                                {"status", "empty"},
                                                {"updatedAt", kNow},
                                                {"versionCount", 0},
                                                {"strategyType", nullptr},
                                                {"runCount", 0},
                                                {"lastRunAt", nullptr}}));

    const auto detail = call("GET", "/api/rules/strategies/" + id);
    ASSERT_EQ(detail.status, 200) << detail.body;
    EXPECT_EQ(detail.body["version"], 0);
    EXPECT_EQ(detail.body["versions"], json::array());
    EXPECT_EQ(detail.body["strategy"]["name"], "Ma cassure");
    EXPECT_EQ(detail.body["fingerprint"], "");
}

TEST_F(StrategyRoutes, RefusesABadNameFieldByField) {
    // Blank, missing and of the wrong type: each gives a single issue on the same path, so a form
    // can show it beside the field.
    for (const char* body : {R"({"name":"   "})", R"({})", R"({"name":12})"}) {
        const auto answer = call("POST", "/api/rules/strategies", body);
        EXPECT_EQ(answer.status, 422) << body;
        ASSERT_EQ(answer.body["issues"].size(), 1u) << body;
        EXPECT_EQ(answer.body["issues"][0]["path"], "name") << body;
    }
    // An unknown field is refused under its own name instead of being ignored.
    EXPECT_EQ(call("POST", "/api/rules/strategies", R"({"name":"x","colour":1})")
                  .body["issues"][0]["path"],
              "colour");
    EXPECT_EQ(call("POST", "/api/rules/strategies",
                   std::string(R"({"name":")") + std::string(81, 'a') + "\"}")
                  .status,
              422);
    // None of the refused requests may have created a strategy on the way.
    EXPECT_TRUE(call("GET", "/api/rules/strategies").body["strategies"].empty());
}

TEST_F(StrategyRoutes, DetailCarriesTheVersionsLinesAndFingerprint) {
    const auto id = seed()[0];  // two locked versions
    const auto latest = call("GET", "/api/rules/strategies/" + id);
    ASSERT_EQ(latest.status, 200);
    const auto& d = latest.body;
    EXPECT_EQ(d["version"], 2);
    EXPECT_EQ(d["status"], "locked");
    EXPECT_EQ(d["strategyType"], "systematic");
    EXPECT_EQ(d["intervals"], json::array({"1h"}));
    EXPECT_EQ(d["fingerprint"].get<std::string>().size(), 64u);
    EXPECT_EQ(d["strategy"]["sizing"]["riskPct"], 0.5);
    // The line is French text: 0.5 in the rules reads `0,5`, and a no-break space stands before
    // the percent sign. Index 0 is the market line.
    EXPECT_EQ(d["lines"][1], "Taille : chaque trade risque 0,5\u00A0% du capital jusqu'au stop.");
    ASSERT_EQ(d["versions"].size(), 2u);
    EXPECT_EQ(d["versions"][0]["version"], 2);
    EXPECT_EQ(d["versions"][0]["changeNote"], "Moitié moins de risque par trade.");
    EXPECT_EQ(d["versions"][0]["fingerprint"], d["fingerprint"]);
    // A key may sit on the detail or on its newest version entry; only its presence is checked.
    for (const char* key : {"runs", "periods", "defaultYears", "lockedAt"})
        EXPECT_TRUE(d.contains(key) || d["versions"][0].contains(key)) << key;

    const auto first = call("GET", "/api/rules/strategies/" + id + "/versions/1");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["version"], 1);
    // The two versions risk different amounts per trade, so their fingerprints must differ.
    EXPECT_NE(first.body["fingerprint"], d["fingerprint"]);
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + id + "/versions/3").status, 404);
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + id + "/versions/0").status, 404);
    // Too large for a 32-bit integer: it must end as an unknown version, neither wrapping round to
    // an existing one nor causing a server error.
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + id + "/versions/99999999999").status, 404);
}

TEST_F(StrategyRoutes, IdsAreCheckedAndScopedToTheUser) {
    const auto id = seed()[0];
    // Plain digits, capitals, one digit short, and an underscore written as `%5F`: all get a 404
    // with a JSON error.
    for (const std::string bad : {"123", "st_XYZ", "st_0123456789abcde", "st%5F0123456789abcdef"}) {
        const auto answer = call("GET", "/api/rules/strategies/" + bad);
        EXPECT_EQ(answer.status, 404) << bad;
        EXPECT_TRUE(answer.body.contains("error")) << bad;
    }
    // Another user's strategy gives the same 404 as an unknown id, so the answer does not reveal
    // that it exists.
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + id, "", "bob").status, 404);
    EXPECT_EQ(call("POST", "/api/rules/strategies/" + id + "/delete", "{}", "bob").status, 404);
    EXPECT_TRUE(call("GET", "/api/rules/strategies", "", "bob").body["strategies"].empty());
    EXPECT_EQ(call("GET", "/api/rules/strategies", "", "nobody").status, 401);
}

TEST_F(StrategyRoutes, DeleteToTheTrashAndRestore) {
    const auto id = seed()[1];
    const auto before = call("GET", "/api/rules/strategies").body["strategies"].size();
    // Moved on by a second, so that `deletedAt` can be told from the time of the seed.
    clock_.set(kNow + 1000);
    const auto deleted = call("POST", "/api/rules/strategies/" + id + "/delete", "{}");
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(deleted.body["deleted"]["strategyId"], id);
    EXPECT_EQ(deleted.body["deleted"]["deletedAt"], kNow + 1000);
    EXPECT_EQ(deleted.body["deleted"]["purgeAt"], kNow + 1000 + kPurgeAfterMs);
    EXPECT_EQ(deleted.body["deleted"]["versionCount"], 2);
    EXPECT_EQ(call("GET", "/api/rules/strategies").body["strategies"].size(), before - 1);
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + id).status, 404);

    const auto trash = call("GET", "/api/rules/trash");
    EXPECT_EQ(trash.body["purgeAfterDays"], 30);
    ASSERT_EQ(trash.body["strategies"].size(), 2u);  // with the seed's own
    // The latest deletion comes first, ahead of the seed's own.
    EXPECT_EQ(trash.body["strategies"][0]["strategyId"], id);

    EXPECT_EQ(call("POST", "/api/rules/trash/" + id + "/restore", "{}").status, 200);
    // A second restore finds nothing in the trash, hence the 404.
    EXPECT_EQ(call("POST", "/api/rules/trash/" + id + "/restore", "{}").status, 404);
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + id).status, 200);

    // Past the purge time of the deletion above. That strategy was restored since, so only the
    // seed's is left to go.
    clock_.set(kNow + 1000 + kPurgeAfterMs + 1);
    const auto later = call("GET", "/api/rules/trash");
    EXPECT_TRUE(later.body["strategies"].empty());  // the seed's trashed strategy was erased
}

TEST_F(StrategyRoutes, AnErasedAccountTakesItsStrategiesAlong) {
    seed();
    // Bob's strategy has no version. The version count at the end can therefore be zero for the
    // whole table, while his strategy must still be listed.
    ASSERT_EQ(call("POST", "/api/rules/strategies", R"({"name":"À Bob"})", "bob").status, 200);
    ASSERT_EQ(areas_->userErased.size(), 1u);
    // Calls the hook that the area registered for erased accounts directly, without going through
    // an account route.
    areas_->userErased.front()(kAlice);
    EXPECT_TRUE(call("GET", "/api/rules/strategies").body["strategies"].empty());
    EXPECT_TRUE(call("GET", "/api/rules/trash").body["strategies"].empty());
    EXPECT_EQ(call("GET", "/api/rules/strategies", "", "bob").body["strategies"].size(), 1u);
    const auto left = store_->read([](SQLite::Database& db) {
        return db.execAndGet("SELECT COUNT(*) FROM strategy_versions").getInt();
    });
    EXPECT_EQ(left, 0);
}

TEST_F(StrategyRoutes, TemplatesComeWithTheirLinesAndTheDisclaimer) {
    const auto answer = call("GET", "/api/rules/templates");
    ASSERT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.body["disclaimer"].get<std::string>().empty());
    ASSERT_GE(answer.body["templates"].size(), 6u);
    for (const auto& t : answer.body["templates"]) {
        for (const char* key : {"id", "name", "description", "market", "timeframe"})
            EXPECT_TRUE(t[key].is_string()) << key;
        EXPECT_TRUE(t["lines"][0].get<std::string>().starts_with("Marché : "));
    }
}

TEST_F(StrategyRoutes, FilesAreSniffedKeptAndServedAsWhatTheyAre) {
    const auto id = seed()[0];
    const auto path = "/api/rules/strategies/" + id + "/files";
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    // The name says text and the declared type says nothing useful, yet the answer must be
    // `image/png`: neither one is believed over the bytes. The name is kept as a label all the
    // same, `.txt` included.
    const auto added = send(
        "POST", path, png,
        {{"X-File-Name", "capture%20du%20jour.txt"}, {"Content-Type", "application/octet-stream"}});
    ASSERT_EQ(added.status, 200) << added.body;
    const auto file = json::parse(added.body);
    EXPECT_EQ(file["name"], "capture du jour.txt");
    EXPECT_EQ(file["kind"], "image");
    EXPECT_EQ(file["mediaType"], "image/png");
    EXPECT_EQ(file["size"], 16);
    // Null, not zero: a page count has no meaning for an image.
    EXPECT_EQ(file["pages"], nullptr);
    EXPECT_EQ(file["sent"], false);
    EXPECT_EQ(file["warning"], nullptr);
    EXPECT_EQ(file["addedAt"], kNow);

    const auto read = send("GET", path + "/" + file["id"].get<std::string>(), "", {});
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body, png);
    EXPECT_EQ(read.contentType, "image/png");
    // Tells the browser to keep to the declared type and not guess another from the content.
    EXPECT_EQ(header(read, "X-Content-Type-Options"), "nosniff");

    // Each refusal has its own status: 415 for a kind that is not accepted, 400 for a name that
    // cannot be decoded, 413 for one byte over the file limit.
    const auto html = send("POST", path, "<html><script>alert(1)</script></html>",
                           {{"X-File-Name", "notes.txt"}});
    EXPECT_EQ(html.status, 415);
    EXPECT_EQ(send("POST", path, "abc", {{"X-File-Name", "bad%zz"}}).status, 400);
    EXPECT_EQ(send("POST", path, std::string(kMaxFileBytes + 1, 'a'), {{"X-File-Name", "gros.txt"}})
                  .status,
              413);
    // The file itself is acceptable here; it is the strategy that Bob cannot reach, for adding as
    // for reading.
    EXPECT_EQ(send("POST", path, png, {{"X-File-Name", "x.png"}}, "bob").status, 404);
    EXPECT_EQ(send("GET", path + "/" + file["id"].get<std::string>(), "", {}, "bob").status, 404);

    EXPECT_EQ(call("POST", path + "/" + file["id"].get<std::string>() + "/delete", "{}").status,
              200);
    // Once deleted, the file can be neither read nor deleted again.
    EXPECT_EQ(send("GET", path + "/" + file["id"].get<std::string>(), "", {}).status, 404);
    EXPECT_EQ(call("POST", path + "/" + file["id"].get<std::string>() + "/delete", "{}").status,
              404);
    EXPECT_EQ(send("GET", path + "/fi_nothex", "", {}).status, 404);
}

TEST_F(StrategyRoutes, AllFilesOfAStrategyStayWithinTheirTotal) {
    const auto id = seed()[0];
    const auto path = "/api/rules/strategies/" + id + "/files";
    const std::string chunk(kMaxFileBytes, 'a');
    // With 10 MiB a file and 50 MiB in total, five full files fill the allowance exactly and must
    // all pass. Identical content and names count each time.
    for (int i = 0; i < kMaxTotalBytes / kMaxFileBytes; ++i)
        ASSERT_EQ(send("POST", path, chunk, {{"X-File-Name", "notes.txt"}}).status, 200) << i;
    // One byte is enough to go over, so the total is checked with the new file included.
    const auto over = send("POST", path, "a", {{"X-File-Name", "encore.txt"}});
    EXPECT_EQ(over.status, 413);
    // The message names the file that was refused, not those already kept.
    EXPECT_EQ(json::parse(over.body)["error"],
              "encore.txt : les fichiers de cette stratégie dépasseraient 50 Mo au total.");
}

}  // namespace
}  // namespace tavro::rules
