/*
 * Follows a trade file through its import: upload, a plan that maps columns to fields, the check
 * of each row, the commit that creates draft entries, and the undo. The fixture installs the
 * journal, creates the trade template and keeps its field ids; upload, plan and put then build the
 * requests. Each plan carries a revision that must rise, and a commit names the revision it wants.
 * Other tests cover number formats, workbooks, size limits, documents read by the simulated agent
 * and files taken from a strategy.
 */
#include <gtest/gtest.h>

#include "journal/import/import_limits.h"
#include "journal/import/zip_maker.h"
#include "journal/journal_area.h"
#include "journal/journal_store.h"
#include "support/engine_fixture.h"

namespace tavro::journal::import {
namespace {

using nlohmann::json;

class ImportFlow : public support::EngineFixture {
  protected:
    ImportFlow() : EngineFixture(1'772'000'000'000) {}
    void plugIn(app::Areas& areas) override { journal::install(areas); }

    // The base SetUp must come first, as the calls below need its engine. Each field id is filed
    // under its label and, when it has one, under its role as well. Setup is looked up by label
    // because it has no role.
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_EQ(call("POST", "/api/journal/starters", R"({"starterIds":["trade"]})").status, 200);
        const auto overview = call("GET", "/api/journal").body;
        trade_ = overview["templates"][0];
        for (const auto& f : trade_["latest"]["fields"]) {
            if (!f["role"].is_null()) field_[f["role"]] = f["id"];
            field_[f["label"]] = f["id"];
        }
    }

    // Sends the raw bytes, with the name percent-encoded in a header, and returns the JSON body
    // with the HTTP status added as "status". That member replaces any the body had under the same
    // name.
    json upload(const std::string& bytes, const std::string& name) {
        const auto r = send("POST", "/api/journal/files", bytes,
                            {{"Content-Type", "application/octet-stream"}, {"X-File-Name", name}});
        auto body = json::parse(r.body, nullptr, false);
        body["status"] = r.status;
        return body;
    }

    // Builds a plan without its revision, which put adds. Columns and sheets count from 0 but
    // headerRow counts from 1, as a spreadsheet shows its rows. An event or tags column that is
    // not given is sent as null.
    json plan(const json& mapping, std::optional<int> event = std::nullopt,
              std::optional<int> tags = std::nullopt) {
        return {{"templateId", trade_["id"]},
                {"sheet", 0},
                {"headerRow", 1},
                {"mapping", mapping},
                {"eventColumn", event ? json(*event) : json(nullptr)},
                {"tagsColumn", tags ? json(*tags) : json(nullptr)},
                {"dateOrder", "auto"},
                {"decimal", "auto"},
                {"timeZone", "Europe/Paris"},
                {"status", "draft"}};
    }

    // body is taken by value, so the caller's plan stays as it was and can be sent again under
    // another revision.
    support::Answer put(const std::string& id, json body, int revision) {
        body["revision"] = revision;
        return call("PUT", "/api/journal/files/" + id, body.dump());
    }

    json trade_;
    std::map<std::string, std::string> field_;
};

// The header is row 1 and the trades are rows 2 to 5. Rows 2 and 3 are good; row 4 has a side that
// is not a choice, and row 5 a date that cannot be read. The numbers mix grouping spaces and
// decimal commas.
const std::string kTrades =
    "Date;Actif;Sens;Entrée;Stop;Sortie;Setup;Étiquettes\n"
    "05/03/2026 14:30;BTC;Achat;3 120,5;3 100;3 161,5;Cassure;btc, #matin\n"
    "06/03/2026 09:00;ETH;vente;1800;1820;1790;retest;\n"
    "07/03/2026;SOL;plat;100;95;110;Cassure;\n"
    "pas une date;XRP;long;0,5;0,4;0,6;;\n";

// Maps columns 1 to 6. The date in column 0 and the tags in column 7 are not fields, so they go to
// plan as separate arguments. The map is not const because operator[] may insert: a name it lacks
// would be added with an empty id.
json fullMapping(std::map<std::string, std::string>& f) {
    return {{f["asset"], {{"column", 1}}},       {f["side"], {{"column", 2}}},
            {f["entry_price"], {{"column", 3}}}, {f["stop_price"], {{"column", 4}}},
            {f["exit_price"], {{"column", 5}}},  {f["Setup"], {{"column", 6}}}};
}

// The suggestion comes with the upload itself, before any plan is sent. It covers the template,
// the six mapped fields and the date and tags columns.
TEST_F(ImportFlow, UploadProposesTheCodesMapping) {
    const auto file = upload(kTrades, "trades%20mars.csv");
    ASSERT_EQ(file["status"], 200) << file.dump();
    EXPECT_EQ(file["name"], "trades mars.csv");
    EXPECT_EQ(file["kind"], "csv");
    EXPECT_EQ(file["headerRow"], 1);
    EXPECT_EQ(file["rows"], 4);
    // Index 1 is shown as "B": letters follow the spreadsheet, indexes start at 0.
    EXPECT_EQ(file["columns"][1]["letter"], "B");
    EXPECT_EQ(file["columns"][3]["header"], "Entrée");
    // The preview keeps the cell's text as it is in the file; it becomes a number only in the
    // check.
    EXPECT_EQ(file["preview"][0][3], "3 120,5");
    // The first data row is number 2, because the header counts as row 1.
    EXPECT_EQ(file["previewRows"][0], 2);
    const auto& s = file["suggested"];
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["templateId"], trade_["id"]);
    EXPECT_EQ(s["mapping"][field_["asset"]]["column"], 1);
    EXPECT_EQ(s["mapping"][field_["side"]]["column"], 2);
    EXPECT_EQ(s["mapping"][field_["entry_price"]]["column"], 3);
    EXPECT_EQ(s["mapping"][field_["stop_price"]]["column"], 4);
    EXPECT_EQ(s["mapping"][field_["exit_price"]]["column"], 5);
    EXPECT_EQ(s["mapping"][field_["Setup"]]["column"], 6);
    EXPECT_EQ(s["eventColumn"], 0);
    EXPECT_EQ(s["tagsColumn"], 7);
    const auto state = call("GET", "/api/journal/files").body;
    EXPECT_EQ(state["files"].size(), 1u);
    EXPECT_EQ(state["limits"]["maxFileBytes"], ImportLimits::maxFileBytes);
}

TEST_F(ImportFlow, TheCheckReadsEveryRowAsTheEntryItWillBe) {
    const auto id = upload(kTrades, "t.csv")["id"].get<std::string>();
    const auto answer = put(id, plan(fullMapping(field_), 0, 7), 1);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    const auto& check = answer.body["check"];
    EXPECT_EQ(check["rows"], 4);
    EXPECT_EQ(check["ready"], 2);
    EXPECT_EQ(check["skipped"], 2);
    // What is expected of one row. A skipped row has neither event time nor R, even row 4, whose
    // date alone could be read.
    struct Row {
        int row;
        bool ready;
        std::optional<std::int64_t> eventMs;
        std::optional<double> r;
        std::string problem;  // part of the first problem's message
    };
    // 14:30 in Paris is 13:30 UTC, and 09:00 is 08:00. R for row 2 is (3161.5 - 3120.5) / (3120.5
    // - 3100) = 41 / 20.5 = 2. Row 3 is a short, so the gain runs downward: (1800 - 1790) / (1820
    // - 1800) = 0.5.
    const std::vector<Row> expected{
        {2, true, 1772717400000, 2.0, ""},
        {3, true, 1772784000000, 0.5, ""},
        {4, false, std::nullopt, std::nullopt, "« plat » n'est pas un choix"},
        {5, false, std::nullopt, std::nullopt, "« pas une date » n'est pas une date"},
    };
    ASSERT_EQ(check["entries"].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& e = check["entries"][i];
        const auto& x = expected[i];
        EXPECT_EQ(e["row"], x.row);
        EXPECT_EQ(e["ready"], x.ready) << e.dump();
        // A JSON null becomes nullopt, so that "no time" is compared as such and never read as a
        // number.
        EXPECT_EQ(
            e["eventMs"].is_null() ? std::nullopt : std::optional(e["eventMs"].get<std::int64_t>()),
            x.eventMs)
            << x.row;
        EXPECT_EQ(e["computed"].is_null() || e["computed"]["r"].is_null()
                      ? std::nullopt
                      : std::optional(e["computed"]["r"].get<double>()),
                  x.r)
            << x.row;
        if (!x.problem.empty()) {
            ASSERT_FALSE(e["problems"].empty()) << x.row;
            EXPECT_NE(e["problems"][0]["message"].get<std::string>().find(x.problem),
                      std::string::npos)
                << e.dump();
        }
    }
    const auto& first = check["entries"][0];
    // The cell says "Achat", the label of the choice, and the entry stores the choice's own value.
    // In the same way "#matin" loses its sign in the tags.
    EXPECT_EQ(first["values"][field_["side"]], "long");
    EXPECT_EQ(first["values"][field_["entry_price"]], 3120.5);
    EXPECT_EQ(first["tags"], json::array({"btc", "matin"}));
    // "Cassure" and "retest" are new values of the empty Setups category, "Cassure" on 1 ready row.
    ASSERT_EQ(check["newValues"].size(), 2u);
    EXPECT_EQ(check["newValues"][0]["label"], "Cassure");
    // Row 4 says "Cassure" too, but it is skipped and does not count.
    EXPECT_EQ(check["newValues"][0]["rows"], 1);
    EXPECT_EQ(first["newValues"], json::array({field_["Setup"]}));
    // The first problem is the side of row 4, at index 2, which is column C.
    EXPECT_EQ(check["problems"][0]["column"], "C");
    EXPECT_EQ(check["problemCount"], 2);

    // A plan that names a column the file lacks, or a field of no template, is placed by path.
    const auto bad =
        put(id, plan({{field_["asset"], {{"column", 40}}}, {"f00000000", {{"column", 1}}}}), 2);
    ASSERT_EQ(bad.status, 422);
    std::set<std::string> paths;
    for (const auto& i : bad.body["issues"]) paths.insert(i["path"]);
    EXPECT_EQ(paths, (std::set<std::string>{"mapping." + field_["asset"], "mapping.f00000000"}));
}

// Revisions sent for this file run 1, 3, 2, 3, 4, 5 and, after the commit, 6. Gaps are accepted; a
// number equal to or below the newest one gets a 409.
TEST_F(ImportFlow, OnlyTheNewestPlanIsKeptAndCommittedOnce) {
    const auto id = upload(kTrades, "t.csv")["id"].get<std::string>();
    const auto onlyAsset = plan({{field_["asset"], {{"column", 1}}}}, 0);
    const auto full = plan(fullMapping(field_), 0, 7);
    ASSERT_EQ(put(id, onlyAsset, 1).status, 200);
    ASSERT_EQ(put(id, full, 3).status, 200);
    // Revision 2 was sent before 3 but lands after it: refused, 3 stays.
    EXPECT_EQ(put(id, onlyAsset, 2).status, 409);
    EXPECT_EQ(put(id, onlyAsset, 3).status, 409);
    // Six mapped fields means the full plan is still the one kept; the late plan had only one.
    EXPECT_EQ(call("GET", "/api/journal/files/" + id).body["plan"]["mapping"].size(), 6u);
    // A refused plan is the newest one too: the older checked plan can no longer be imported.
    ASSERT_EQ(put(id, plan({{field_["asset"], {{"column", 40}}}}), 4).status, 422);
    EXPECT_EQ(call("POST", "/api/journal/files/" + id + "/commit", R"({"revision":3})").status,
              409);
    ASSERT_EQ(put(id, full, 5).status, 200);
    // A commit must name its revision: none at all is a 422, and one that is not the newest a 409.
    EXPECT_EQ(call("POST", "/api/journal/files/" + id + "/commit", "{}").status, 422);
    EXPECT_EQ(call("POST", "/api/journal/files/" + id + "/commit", R"({"revision":2})").status,
              409);

    // The two rows that failed the check do not block the commit; they are counted as skipped.
    const auto done = call("POST", "/api/journal/files/" + id + "/commit", R"({"revision":5})");
    ASSERT_EQ(done.status, 200) << done.body.dump();
    EXPECT_EQ(done.body["created"], 2);
    EXPECT_EQ(done.body["skipped"], 2);
    EXPECT_EQ(done.body["import"]["entries"], 2);
    EXPECT_EQ(done.body["import"]["undoable"], true);
    // After the commit the file takes neither a second commit nor a new plan, and it has left the
    // list of files.
    EXPECT_EQ(call("POST", "/api/journal/files/" + id + "/commit", R"({"revision":5})").status,
              409);
    EXPECT_EQ(put(id, full, 6).status, 409);
    EXPECT_TRUE(call("GET", "/api/journal/files").body["files"].empty());

    // The drafts are in the journal with their figures, linked to the import.
    const auto q = call("POST", "/api/journal/query",
                        json{{"view",
                              {{"kind", "chronological"},
                               {"categoryId", nullptr},
                               {"templateId", nullptr},
                               {"calendar", nullptr}}},
                             {"filters", {{"sources", {"file_import"}}}},
                             {"sort", {{"key", "event"}, {"dir", "asc"}}},
                             {"offset", 0},
                             {"limit", 50},
                             {"timeZone", "Europe/Paris"}}
                            .dump());
    ASSERT_EQ(q.status, 200) << q.body.dump();
    ASSERT_EQ(q.body["entries"].size(), 2u);
    EXPECT_EQ(q.body["entries"][0]["status"], "draft");
    EXPECT_EQ(q.body["entries"][0]["computed"]["r"], 2.0);
    EXPECT_EQ(q.body["entries"][0]["links"]["importId"], done.body["import"]["id"]);
    // The entry stores the id of the new value, and labels gives back the text it was created
    // from.
    EXPECT_EQ(q.body["entries"][0]["labels"][field_["Setup"]], "Cassure");
    const auto history = call("GET", "/api/journal/history?target=import:" +
                                         done.body["import"]["id"].get<std::string>())
                             .body;
    ASSERT_EQ(history["history"].size(), 1u);
    EXPECT_EQ(history["history"][0]["action"], "import");
    const auto batch = call("GET", "/api/journal/history?batch=" +
                                       history["history"][0]["batchId"].get<std::string>())
                           .body;
    EXPECT_EQ(batch["history"].size(), 3u);  // two entries created and the import
}

TEST_F(ImportFlow, UndoRemovesTheEntriesAndTheValuesItAdded) {
    const auto id = upload(kTrades, "t.csv")["id"].get<std::string>();
    ASSERT_EQ(put(id, plan(fullMapping(field_), 0), 1).status, 200);
    const auto done =
        call("POST", "/api/journal/files/" + id + "/commit", R"({"revision":1})").body;
    const auto importId = done["import"]["id"].get<std::string>();
    // Counts the values of the Setups category. The 99 stands for "category not found" and differs
    // from both counts expected below, so a missing category cannot pass as an empty one.
    auto setupValues = [&] {
        const auto overview = call("GET", "/api/journal").body;
        for (const auto& c : overview["categories"])
            if (c["name"] == "Setups") return c["values"].size();
        return std::size_t{99};
    };
    // "Cassure" and "retest" were created by the commit, and the undo has to take both away along
    // with the two drafts.
    EXPECT_EQ(setupValues(), 2u);
    EXPECT_EQ(call("GET", "/api/journal").body["counts"]["drafts"], 2);
    const auto undone = call("POST", "/api/journal/imports/" + importId + "/undo", "{}");
    ASSERT_EQ(undone.status, 200) << undone.body.dump();
    EXPECT_EQ(undone.body["undone"], true);
    EXPECT_EQ(undone.body["undoable"], false);
    EXPECT_EQ(call("GET", "/api/journal").body["counts"]["drafts"], 0);
    EXPECT_EQ(setupValues(), 0u);
    // An undo works once: the second gets a 409, while an id that matches no import gets a 404.
    EXPECT_EQ(call("POST", "/api/journal/imports/" + importId + "/undo", "{}").status, 409);
    EXPECT_EQ(call("POST", "/api/journal/imports/ji_0000000000000000/undo", "{}").status, 404);
    // Another user sees none of it.
    EXPECT_TRUE(call("GET", "/api/journal/imports", "", "bob").body["imports"].empty());
}

// Once an imported entry has been changed, undoing the import is refused, so the change is not
// lost. Saving one draft is change enough.
TEST_F(ImportFlow, AChangedEntryFreezesTheUndo) {
    const auto id = upload(kTrades, "t.csv")["id"].get<std::string>();
    ASSERT_EQ(put(id, plan(fullMapping(field_), 0), 1).status, 200);
    const auto importId = call("POST", "/api/journal/files/" + id + "/commit", R"({"revision":1})")
                              .body["import"]["id"]
                              .get<std::string>();
    // No filter is needed to find an imported entry, as the import is the only thing this test
    // puts in the journal.
    const auto list = call("POST", "/api/journal/query",
                           json{{"view",
                                 {{"kind", "chronological"},
                                  {"categoryId", nullptr},
                                  {"templateId", nullptr},
                                  {"calendar", nullptr}}},
                                {"filters", json::object()},
                                {"sort", {{"key", "event"}, {"dir", "asc"}}},
                                {"offset", 0},
                                {"limit", 50},
                                {"timeZone", "UTC"}}
                               .dump())
                          .body;
    const auto entryId = list["entries"][0]["id"].get<std::string>();
    ASSERT_EQ(
        call("POST", "/api/journal/entries/save", json{{"entryIds", {entryId}}}.dump()).status,
        200);
    const auto imports = call("GET", "/api/journal/imports").body["imports"];
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0]["undoable"], false);
    EXPECT_EQ(call("POST", "/api/journal/imports/" + importId + "/undo", "{}").status, 409);
}

TEST_F(ImportFlow, AnAmbiguousNumberFollowsTheFilesSeparator) {
    // "1,250" could be a thousand or one and a quarter: a semicolon file writes decimal commas.
    const std::string semicolons = "Date;Actif;Entrée\n05/03/2026;BTC;1,250\n";
    // The cell is quoted because the comma separates the columns here. The plan leaves decimal on
    // "auto", so the same "1,250" gives 1.25 in the first file and 1250 in this one.
    const std::string commas = "Date,Actif,Entrée\n05/03/2026,BTC,\"1,250\"\n";
    for (const auto& [bytes, value] :
         std::vector<std::pair<std::string, double>>{{semicolons, 1.25}, {commas, 1250}}) {
        const auto id = upload(bytes, "t.csv")["id"].get<std::string>();
        const auto answer = put(id, plan({{field_["entry_price"], {{"column", 2}}}}, 0), 1);
        ASSERT_EQ(answer.status, 200) << answer.body.dump();
        EXPECT_EQ(answer.body["check"]["entries"][0]["values"][field_["entry_price"]], value)
            << bytes;
    }
}

TEST_F(ImportFlow, AWorkbooksNumberCellsKeepTheirValueWhateverTheDecimalChoice) {
    // Cells with t="s" hold an index into the list of shared texts, so 0 is "Date" and 1 is
    // "Entrée". Cells with s="1" use the second style, whose format 22 is a date with time, which
    // is how 46086.5 is known to be a date. The half is noon.
    const auto xlsx = test::makeXlsx(
        "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c s=\"1\"><v>46086.5</v></c><c><v>3120.5</v></c></row>"
        "<row r=\"3\"><c s=\"1\"><v>46087</v></c><c t=\"inlineStr\"><is><t>1 "
        "800,25</t></is></c></row>",
        {"Date", "Entrée"}, "", "<xf numFmtId=\"0\"/><xf numFmtId=\"22\"/>");
    const auto file = upload(xlsx, "trades.xlsx");
    ASSERT_EQ(file["status"], 200) << file.dump();
    EXPECT_EQ(file["kind"], "xlsx");
    EXPECT_EQ(file["suggested"]["eventColumn"], 0);
    auto comma = plan({{field_["entry_price"], {{"column", 1}}}}, 0);
    // The comma is asked for on purpose. The number cell must still be 3120.5, while the text cell
    // "1 800,25" is read with that choice and gives 1800.25.
    comma["decimal"] = "comma";
    const auto answer = put(file["id"], comma, 1);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    const auto& entries = answer.body["check"]["entries"];
    EXPECT_EQ(entries[0]["values"][field_["entry_price"]], 3120.5);
    EXPECT_EQ(entries[1]["values"][field_["entry_price"]], 1800.25);
    EXPECT_EQ(entries[0]["eventMs"], 1772708400000);  // 2026-03-05 12:00 in Paris
}

TEST_F(ImportFlow, AFullCategoryTakesNoNewValue) {
    // The order of the categories is not relied on: Setups is looked for in the first two places.
    const auto categories = call("GET", "/api/journal").body["categories"];
    const auto setups =
        categories[0]["name"] == "Setups" ? categories[0]["id"] : categories[1]["id"];
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < 100; ++i) values.push_back({"v" + std::to_string(i), "sun"});
    // The values v0 to v99 are written straight to the store, which fills the category. The row
    // with "v7" names one that exists and is ready; "Nouveau" would be the 101st, so its row gets
    // a problem and no new value is announced.
    store_->write([&](SQLite::Database& db) {
        addCategoryValues(db, support::kAlice, setups.get<std::string>(), values, clock_.nowMs());
    });
    const auto id =
        upload("Date;Setup\n05/03/2026;v7\n06/03/2026;Nouveau\n", "t.csv")["id"].get<std::string>();
    const auto answer = put(id, plan({{field_["Setup"], {{"column", 1}}}}, 0), 1);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["check"]["ready"], 1);
    EXPECT_TRUE(answer.body["check"]["newValues"].empty());
    EXPECT_NE(
        answer.body["check"]["problems"][0]["message"].get<std::string>().find("le plus possible"),
        std::string::npos);
}

TEST_F(ImportFlow, SizeLimitAndUnreadableFiles) {
    // A CSV of exactly the limit is read; one byte more is refused before it is read.
    std::string csv = "Actif;Note\n";
    const std::string row = "BTC;" + std::string(400, 'x') + "\n";
    // Whole rows of 405 bytes are added while they fit. A last line of y then fills the gap, its
    // newline being the final byte, and the size lands exactly on the limit.
    while (csv.size() + row.size() <= static_cast<std::size_t>(ImportLimits::maxFileBytes))
        csv += row;
    csv += std::string(static_cast<std::size_t>(ImportLimits::maxFileBytes) - csv.size() - 1, 'y') +
           "\n";
    ASSERT_EQ(csv.size(), static_cast<std::size_t>(ImportLimits::maxFileBytes));
    EXPECT_EQ(upload(csv, "limite.csv")["status"], 200);
    EXPECT_EQ(upload(csv + "z", "limite.csv")["status"], 413);

    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(upload(std::string("\x00\x01\x02\x03", 4), "x.bin")["status"], 415);
    EXPECT_EQ(upload("", "vide.csv")["status"], 422);
    std::string many = "a;b\n";
    // The loop includes maxRows itself, so the file holds one data row more than the limit.
    for (int i = 0; i <= ImportLimits::maxRows; ++i) many += "1;2\n";
    const auto tooMany = upload(many, "gros.csv");
    EXPECT_EQ(tooMany["status"], 422);
    EXPECT_NE(tooMany["error"].get<std::string>().find("50000 lignes"), std::string::npos)
        << tooMany.dump();
}

TEST_F(ImportFlow, ADocumentIsReadByTheSimulatedAgent) {
    // The table has six tab-separated columns under a title line. The ETH row stops after its
    // price and lacks Stop, Sortie and Date, three cells, the number expected in "blanked".
    const std::string text =
        "Mes "
        "trades\nActif\tSens\tEntrée\tStop\tSortie\tDate\nBTC\tlong\t100\t90\t120\t05/03/"
        "2026\nETH\tshort\t50\n";
    const auto file = upload(text, "notes.txt");
    ASSERT_EQ(file["status"], 200);
    EXPECT_EQ(file["kind"], "document");
    EXPECT_EQ(file["document"]["read"], false);
    // A document has no columns until it has been read. The read call then gives it rows and a
    // suggested mapping, as a CSV has right after its upload.
    EXPECT_TRUE(file["columns"].empty());
    const auto read =
        call("POST", "/api/journal/files/" + file["id"].get<std::string>() + "/read", "{}");
    ASSERT_EQ(read.status, 200) << read.body.dump();
    EXPECT_EQ(read.body["document"]["read"], true);
    EXPECT_EQ(read.body["document"]["checked"], true);
    EXPECT_EQ(read.body["document"]["blanked"], 3);
    EXPECT_EQ(read.body["document"]["model"], "tavro-sim-1");
    EXPECT_EQ(read.body["document"]["costUsd"], 0);
    EXPECT_EQ(read.body["rows"], 2);
    EXPECT_EQ(read.body["suggested"]["mapping"][field_["entry_price"]]["column"], 2);
    // The read is recorded as one AI call at no cost, under the service of the import.
    const auto calls = store_->read([](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "SELECT COUNT(*) FROM ai_calls WHERE service = 'journal.import' AND "
                            "cost_micro_usd = 0");
        q.executeStep();
        return q.getColumn(0).getInt();
    });
    EXPECT_EQ(calls, 1);
    // An image can be uploaded but not read: the refusal comes from the read call, not from the
    // upload.
    const auto image = upload("\x89PNG\r\n\x1a\n....", "capture.png");
    ASSERT_EQ(image["status"], 200);
    EXPECT_EQ(
        call("POST", "/api/journal/files/" + image["id"].get<std::string>() + "/read", "{}").status,
        422);
}

}  // namespace
}  // namespace tavro::journal::import

#include "strategies/files/strategy_files.h"

namespace tavro::journal::import {
namespace {

// Takes a file that already belongs to a strategy and imports it without a new upload. The bytes
// are those of kTrades, so the result must again be a CSV of 4 rows, now with "library" as its
// source.
TEST_F(ImportFlow, AStrategysFileImportsUnchanged) {
    // The strategy is inserted directly in the store, since this fixture installs only the journal
    // and has no route to create one.
    store_->write([](SQLite::Database& db) {
        db.exec(
            "INSERT INTO strategies (id, user_id, name, created_at, updated_at) VALUES ('st_1', '" +
            support::kAlice + "', 'Cassures', 1, 1)");
    });
    ASSERT_EQ(
        rules::addFile(*store_, support::kAlice, "st_1", "mes trades.csv", kTrades, clock_.nowMs())
            .outcome,
        rules::AddFile::added);
    ASSERT_EQ(rules::addFile(*store_, support::kAlice, "st_1", "graphe.png",
                             "\x89PNG\r\n\x1a\n....", clock_.nowMs())
                  .outcome,
              rules::AddFile::added);
    const auto library = call("GET", "/api/journal/files/library").body["files"];
    ASSERT_EQ(library.size(), 2u) << library.dump();
    // The order of the library is not relied on: the CSV is found by its name and the other file
    // must be the image, which is listed but not importable.
    const auto csv = library[0]["name"] == "mes trades.csv" ? library[0] : library[1];
    const auto png = library[0]["name"] == "mes trades.csv" ? library[1] : library[0];
    EXPECT_EQ(csv["strategyName"], "Cassures");
    EXPECT_TRUE(csv["importable"].get<bool>());
    EXPECT_FALSE(png["importable"].get<bool>());
    EXPECT_TRUE(call("GET", "/api/journal/files/library", "", "bob").body["files"].empty());

    const auto file = call("POST", "/api/journal/files/library",
                           json{{"strategyId", "st_1"}, {"fileId", csv["fileId"]}}.dump());
    ASSERT_EQ(file.status, 200) << file.body.dump();
    EXPECT_EQ(file.body["source"]["kind"], "library");
    EXPECT_EQ(file.body["kind"], "csv");
    EXPECT_EQ(file.body["rows"], 4);
    // Knowing both ids is not enough: another user gets a 404 for the same request.
    EXPECT_EQ(call("POST", "/api/journal/files/library",
                   json{{"strategyId", "st_1"}, {"fileId", csv["fileId"]}}.dump(), "bob")
                  .status,
              404);
}

}  // namespace
}  // namespace tavro::journal::import
