/*
 * Checks the journal's export at two levels: the pure helpers that write a CSV cell and name an
 * archive member, then the route that returns the whole ZIP. The route test seeds a journal, asks
 * for the export over the engine's interface and opens the answer with libzip from memory.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <set>

#include "journal/journal_area.h"
#include "journal/journal_export.h"
#include "journal/journal_seed.h"
#include "support/engine_fixture.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

TEST(JournalExport, NeutralisesFormulasAndQuotesCells) {
    // A leading =, +, -, @, tab or carriage return gets an apostrophe. Separately, a semicolon,
    // quote or carriage return puts the cell in quotes, with inner quotes doubled; the first case
    // needs both steps.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcach\xC3\xA9", "'\tcach\xC3\xA9"},
        {"\rligne", "\"'\rligne\""},
        {"a;b", "\"a;b\""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(csvCell(in), out) << in;
    EXPECT_EQ(csvCell("-1,5", false), "-1,5");  // a number the export wrote itself
}

TEST(JournalExport, MemberNamesStayInsideTheArchive) {
    // Separators become underscores and leading dots go: "../../etc/passwd" turns into
    // ".._.._etc_passwd", then "_.._etc_passwd". The name ".." leaves nothing, hence the fallback.
    // The explicit length 5 keeps the NUL byte inside the string.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"../../etc/passwd", "_.._etc_passwd"},
        {"Trade", "Trade"},
        {"a\\b:c", "a_b_c"},
        {"..", "sans-nom"},
        {"  .cache", "cache"},
        {std::string("nul\0x", 5), "nul_x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(safeMemberName(in), out) << in;
}

class JournalExportRoute : public support::EngineFixture {
  protected:
    JournalExportRoute() : EngineFixture(1'720'000'000'000) {}
    void plugIn(app::Areas& areas) override { install(areas); }
};

TEST_F(JournalExportRoute, ZipHoldsOneCsvPerTemplateAndTheMarkdown) {
    ASSERT_EQ(seedJournal(*store_, support::kAlice, 40, clock_.nowMs()), 40);
    const auto answer = send("GET", "/api/journal/export?timeZone=Europe/Paris", "", {});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "application/zip");
    EXPECT_NE(header(answer, "Content-Disposition").find("journal-tavro.zip"), std::string::npos);
    zip_error_t error;
    zip_error_init(&error);
    // The zero leaves the bytes owned by the answer, which must therefore outlive the archive
    // opened on them.
    auto* source = zip_source_buffer_create(answer.body.data(), answer.body.size(), 0, &error);
    auto* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    std::set<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) names.insert(zip_get_name(archive, i, 0));
    // Comparing sets ignores the order of the members but still fails on an extra or absent one.
    EXPECT_EQ(names, (std::set<std::string>{"Trade.csv", "Revue de la semaine.csv", "Idée.csv", "journal.md"}));
    zip_stat_t st;
    zip_stat(archive, "Trade.csv", 0, &st);
    std::string csv(st.size, '\0');
    auto* file = zip_fopen(archive, "Trade.csv", 0);
    zip_fread(file, csv.data(), st.size);
    zip_fclose(file);
    zip_close(archive);
    EXPECT_NE(csv.find("Date;Titre;Statut;Source;"), std::string::npos);
    EXPECT_NE(csv.find(",") , std::string::npos);  // decimal comma

    // An unknown time zone is refused as invalid input, not replaced by a default.
    EXPECT_EQ(send("GET", "/api/journal/export?timeZone=Nowhere/Land", "", {}).status, 422);
}

}  // namespace
}  // namespace tavro::journal
