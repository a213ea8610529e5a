/*
 * Builds small CSV, spreadsheet, HTML, JSON, Word, PDF and text inputs in memory and checks what
 * the import readers make of them. Tabular formats come back from readFile as sheets of text
 * cells, while documents come back as text that a second call, readDocumentTable, turns into one
 * sheet. In the expected rows a gap inside a row is an empty string, and trailing empty cells are
 * absent. Limits travel in a ReadLimits argument, with {} for the defaults. Refused input shows up
 * as http::HttpError, except that readCsv reports too many rows through a flag. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "http/error.h"
#include "journal/import/csv_reader.h"
#include "journal/import/document_reading.h"
#include "journal/import/file_reader.h"
#include "journal/import/html_reader.h"
#include "journal/import/value_reading.h"
#include "journal/import/xlsx_reader.h"
#include "journal/import/zip_maker.h"

namespace tavro::journal::import {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string utf16(const std::string& ascii, bool little) {
    // The test texts use é (U+00E9) as their only non-ASCII letter.
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        unsigned cp = static_cast<unsigned char>(ascii[i]);
        // 0xC3 leads the two-byte UTF-8 forms of U+00C0 to U+00FF, so the next byte is consumed
        // here too. For é, 0xA9 & 0x3F is 0x29, and 0xC0 | 0x29 gives 0xE9.
        if (cp == 0xC3) cp = 0xC0 | (static_cast<unsigned char>(ascii[++i]) & 0x3F);
        const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

// Folds two-byte UTF-8 letters into one byte, as utf16 does, but adds no byte order mark. The 0xE9
// of "Entrée" is then followed by a plain "e", which is invalid UTF-8, and that is what lets a
// reader tell this form from UTF-8.
std::string latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) == 0xC3)
            out += static_cast<char>(0xC0 | (utf8[++i] & 0x3F));
        else
            out += utf8[i];
    }
    return out;
}

TEST(ImportCsv, ReadsEveryEncodingAndSeparator) {
    const Rows expected{{"Actif", "Sens", "Entrée", "Note"},
                        {"BTC", "long", "3120,5", "cassure; puis \"retest\""},
                        {"ETH", "short", "1800", "deux\nlignes"}};
    for (const char sep : {';', ',', '\t', '|'}) {
        std::string text;
        for (const auto& row : expected) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                std::string cell = row[c];
                // Commas and semicolons force quotes whatever the separator is. "3120,5" is
                // therefore quoted in the tab and pipe files too, and an unquoted comma or
                // semicolon appears only where it is the real separator.
                const bool quote =
                    cell.find_first_of(std::string(1, sep) + "\"\n,;") != std::string::npos;
                std::string escaped;
                // A quote inside a cell is doubled, so "retest" with its quotes is written as
                // ""retest"" within the quoted cell.
                for (char ch : cell)
                    escaped += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                text += (c ? std::string(1, sep) : "") + (quote ? "\"" + escaped + "\"" : escaped);
            }
            // Rows end in CRLF while the cell "deux\nlignes" holds a bare newline, so the reader
            // has to split rows on one and keep the other as data.
            text += "\r\n";
        }
        // Five byte forms of the same text, for each of the four separators. UTF-8 must be
        // reported as utf8 with or without its mark, and the Windows-1252 form has no mark to go
        // by.
        const std::vector<std::pair<std::string, Encoding>> encodings{
            {text, Encoding::utf8},
            {"\xEF\xBB\xBF" + text, Encoding::utf8},
            {utf16(text, true), Encoding::utf16le},
            {utf16(text, false), Encoding::utf16be},
            {latin1(text), Encoding::windows1252},
        };
        for (const auto& [bytes, encoding] : encodings) {
            const auto read = readCsv(bytes, {});
            EXPECT_EQ(read.delimiter, sep) << int(sep) << " " << int(encoding);
            EXPECT_EQ(read.encoding, encoding);
            EXPECT_EQ(read.sheet.rows, expected) << int(sep) << " " << int(encoding);
        }
    }
}

TEST(ImportCsv, Windows1252HighBytesAndLimits) {
    // 0x80 and 0x9C are control codes in ISO 8859-1 but € and œ in Windows-1252, so this fails if
    // the decoder merely widens bytes.
    EXPECT_EQ(decodeText("\x80 \x9C\xE9").text, "€ œé");
    ReadLimits limits;
    limits.maxRows = 3;
    limits.maxColumns = 2;
    // Three rows, header included, exactly meet maxRows and are accepted. The third column exceeds
    // maxColumns, so it is dropped and counted: 3 - 2 = 1.
    const auto read = readCsv("a;b;c\n1;2;3\n4;5;6\n", limits);
    EXPECT_FALSE(read.sheet.tooLarge);
    EXPECT_EQ(read.sheet.cutColumns, 1);
    EXPECT_EQ(read.sheet.rows, (Rows{{"a", "b"}, {"1", "2"}, {"4", "5"}}));
    // A fourth row passes the limit of 3. The sheet then comes back flagged and empty, not cut to
    // its first three rows, so callers must look at tooLarge before treating it as an empty file.
    const auto over = readCsv("a;b\n1;2\n3;4\n5;6\n", limits);
    EXPECT_TRUE(over.sheet.tooLarge);
    EXPECT_TRUE(over.sheet.rows.empty());
}

TEST(ImportValues, NumbersWithEitherSeparator) {
    struct Case {
        std::string text;
        Decimal decimal;
        std::optional<double> value;
    };
    // Spaces, no-break spaces and the separator that is not the decimal one are grouping.
    // Parentheses and U+2212 both mean negative, and a percent sign is dropped without dividing,
    // so "12 %" is 12. Text with leftovers such as "1,2,3x" gives no value at all, not a partial
    // number.
    const std::vector<Case> cases{
        {"3 120,5", Decimal::comma, 3120.5},
        {"3\u00a0120,5\u00a0€", Decimal::comma, 3120.5},
        {"1.234,56", Decimal::comma, 1234.56},
        {"3,120.5", Decimal::point, 3120.5},
        {"\u2212"
         "2,5",
         Decimal::comma, -2.5},
        {"(12.5)", Decimal::point, -12.5},
        {"+4", Decimal::point, 4},
        {"12 %", Decimal::point, 12},
        {"abc", Decimal::point, std::nullopt},
        {"1,2,3x", Decimal::comma, std::nullopt},
        {"", Decimal::point, std::nullopt},
    };
    // The doubles are compared exactly, so readNumber has to produce the same nearest double as
    // the literal, for example for 1234.56.
    for (const auto& c : cases) EXPECT_EQ(readNumber(c.text, c.decimal), c.value) << c.text;

    // The second argument is the answer when the samples settle nothing. One digit after a comma
    // cannot be a thousands group, so "3120,5" overrides the point passed in.
    EXPECT_EQ(detectDecimal({"3120,5", "12"}, Decimal::point), Decimal::comma);
    EXPECT_EQ(detectDecimal({"1.234,5"}, Decimal::point), Decimal::comma);
    EXPECT_EQ(detectDecimal({"1,234.5"}, Decimal::comma), Decimal::point);
    // "1,234" fits both readings, but "0.25" beside it can only use the point, so a single clear
    // sample decides for the whole column.
    EXPECT_EQ(detectDecimal({"0.25", "1,234"}, Decimal::comma), Decimal::point);
    EXPECT_EQ(detectDecimal({"1,234"}, Decimal::comma), Decimal::comma);  // tells nothing
    // A separator that occurs twice can only be grouping, which leaves the comma as the decimal
    // sign.
    EXPECT_EQ(detectDecimal({"1.234.567"}, Decimal::point), Decimal::comma);
}

TEST(ImportValues, DatesInEachOrderAndZone) {
    // 2026-03-05 14:30 in Paris (UTC+1 in March before the change).
    const std::int64_t paris = 1772717400000;
    struct Case {
        std::string text;
        DateOrder order;
        std::string zone;
        std::optional<std::int64_t> ms;
    };
    // Paris is one hour ahead here, so 14:30 is 13:30 UTC. An offset in the text wins over the
    // zone argument: 15:30+02:00 is also 13:30 UTC. A year-first date is read as such even under
    // dmy, and a bare 1772717400 is seconds, scaled to milliseconds. Impossible dates or hours
    // give no value; they do not roll over to the next month or day.
    const std::vector<Case> cases{
        {"05/03/2026 14:30", DateOrder::dmy, "Europe/Paris", paris},
        {"03/05/2026 14:30", DateOrder::mdy, "Europe/Paris", paris},
        {"2026-03-05 14:30:00", DateOrder::dmy, "Europe/Paris", paris},
        {"2026-03-05T13:30:00Z", DateOrder::dmy, "Europe/Paris", paris},
        {"2026-03-05T15:30+02:00", DateOrder::dmy, "UTC", paris},
        {"05.03.26 14:30", DateOrder::dmy, "Europe/Paris", paris},
        {"1772717400", DateOrder::dmy, "UTC", paris},
        {"2026-03-05", DateOrder::ymd, "UTC", 1772668800000},
        {"31/02/2026", DateOrder::dmy, "UTC", std::nullopt},
        {"hier", DateOrder::dmy, "UTC", std::nullopt},
        {"05/03/2026 25:00", DateOrder::dmy, "UTC", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(readDate(c.text, c.order, c.zone), c.ms) << c.text;
    // 05/03 alone could be either order. The 25 settles it, since it cannot be a month: in first
    // place it means dmy, in second place mdy.
    EXPECT_EQ(detectDateOrder({"05/03/2026", "25/03/2026"}), DateOrder::dmy);
    EXPECT_EQ(detectDateOrder({"03/05/2026", "03/25/2026"}), DateOrder::mdy);
    EXPECT_EQ(detectDateOrder({"2026-03-05"}), DateOrder::ymd);
}

TEST(ImportXlsx, SharedStringsInlineStringsAndSerialDates) {
    // Cells with t="s" hold an index into the shared strings, so B2 with 3 is the fourth entry.
    // Row 3 and cell B4 are left out of the XML, so the reader has to place cells by their
    // reference and not by counting elements.
    const auto sheet =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" "
        "t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>Gagné</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>46086.6041666667</v></c><c r=\"B2\" "
        "t=\"s\"><v>3</v></c>"
        "<c r=\"C2\"><v>3120.5</v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"2\"><v>46086</v></c><c r=\"C4\"><v>-12</v></c></row>";
    // The s attribute of a cell is a position in the xf list: s="1" leads to custom format 164 and
    // s="2" to built-in date format 14. C2 has no s and falls to the first xf, so 3120.5 stays a
    // number.
    const auto bytes =
        test::makeXlsx(sheet, {"Date", "Actif", "Entrée", "BTC &amp; co"},
                       "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/>",
                       "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>");
    const auto read = readFile(bytes, "trades.xlsx", {});
    ASSERT_EQ(read.kind, "xlsx");
    ASSERT_EQ(read.sheets.size(), 1u);
    EXPECT_EQ(read.sheets[0].name, "Trades");
    // Serial 46086 is 2026-03-05, and the fraction .6041666667 times 24 is 14.5 hours, hence
    // 14:30. The missing row 3 remains as an empty row, which keeps row positions equal to those
    // in the file.
    EXPECT_EQ(read.sheets[0].rows, (Rows{{"Date", "Actif", "Entrée", "Gagné"},
                                         {"2026-03-05 14:30", "BTC & co", "3120.5", "VRAI"},
                                         {},
                                         {"2026-03-05", "", "-12"}}));
    EXPECT_EQ(serialDateText(1, false), "1900-01-01");
    // The 1900 date system counts a 29 February 1900 that never existed as day 60, so serials from
    // 61 on need one day less than serial 1 suggests. The flag selects the 1904 system, whose day
    // 0 is 1904-01-01.
    EXPECT_EQ(serialDateText(61, false), "1900-03-01");
    EXPECT_EQ(serialDateText(0, true), "1904-01-01");
    // Columns count from zero: A is 1 and B is 2, so AB is 1 * 26 + 2 = 28, less one.
    EXPECT_EQ(columnOfReference("AB12"), 27);
}

TEST(ImportXlsx, ZipBombIsRefusedPastTheCap) {
    // 8 MiB of blanks compress to a few kilobytes; the cap here is 1 MiB.
    const std::string blanks(8 * 1024 * 1024, ' ');
    const auto bytes = test::makeXlsx(
        "<row r=\"1\"><c t=\"inlineStr\"><is><t>x" + blanks + "</t></is></c></row>", {});
    // Keeps the archive itself far below the 1 MiB cap, so the refusal below can only come from
    // the unpacked size.
    ASSERT_LT(bytes.size(), 100'000u);
    ReadLimits limits;
    limits.maxUnzippedBytes = 1024 * 1024;
    try {
        readFile(bytes, "bombe.xlsx", limits);
        FAIL() << "a zip bomb was read";
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.status(), 422);
        EXPECT_NE(std::string(e.what()).find("décompresse"), std::string::npos);
    }
    // The same bytes pass under the default limits, which shows that the throw above came from the
    // cap and not from a malformed archive.
    EXPECT_NO_THROW(
        readFile(bytes, "bombe.xlsx", {}));  // within the service's caps it is a plain sheet
}

TEST(ImportXlsx, EntityDeclarationsAreRefused) {
    const auto laughs = test::makeZip({
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
         "\"&lol;&lol;&lol;\">]>"
         "<workbook><sheets><sheet name=\"&lol2;\" r:id=\"rId1\"/></sheets></workbook>"},
    });
    try {
        readFile(laughs, "x.xlsx", {});
        FAIL() << "a document type was read";
    } catch (const http::HttpError& e) {
        // This archive holds nothing but the workbook part, so it could be refused on other
        // grounds. Matching the message ties the throw to the entity declarations.
        EXPECT_NE(std::string(e.what()).find("entités"), std::string::npos);
    }
}

TEST(ImportOds, RepeatedCellsRowsAndDates) {
    // Repeat counts stand for real cells and rows, but also for padding. The header's 2 yields
    // "Prix" twice and the data row's 2 yields two rows, while the last row describes 1,048,000 *
    // 1,024 empty cells, over a billion, which must vanish without being expanded.
    const auto content =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"o\" xmlns:table=\"t\" "
        "xmlns:text=\"x\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Journal\">"
        "<table:table-row><table:table-cell "
        "office:value-type=\"string\"><text:p>Date</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"2\" "
        "office:value-type=\"string\"><text:p>Prix</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
        "office:value-type=\"date\" office:date-value=\"2026-03-05T14:30:00\"/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"3120.5\"/><table:table-cell "
        "table:number-columns-repeated=\"16000\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    const auto bytes = test::makeZip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
    const auto read = readFile(bytes, "journal.ods", {});
    ASSERT_EQ(read.kind, "ods");
    EXPECT_EQ(read.sheets[0].name, "Journal");
    EXPECT_EQ(read.sheets[0].rows, (Rows{{"Date", "Prix", "Prix"},
                                         {"2026-03-05 14:30:00", "3120.5"},
                                         {"2026-03-05 14:30:00", "3120.5"}}));
}

TEST(ImportHtml, TablesThroughTheParser) {
    // The paragraph outside the tables yields no sheet, and each table yields its own. Script
    // content is dropped, a br becomes a space ("SOL spot"), and cell text is trimmed and has its
    // entities decoded.
    const auto page =
        "<!doctype "
        "html><html><body><p>Relevé</p><table><thead><tr><th>Actif</th><th>R&eacute;sultat</th></"
        "tr></thead>"
        "<tbody><tr><td>BTC &amp; ETH</td><td> 12,5 <script>alert(1)</script></td></tr>"
        "<tr><td><b>SOL</b><br>spot</td><td>-3</td></tr></tbody></table>"
        "<table><tr><td>seule</td></tr></table></body></html>";
    const auto read = readFile(page, "releve.html", {});
    ASSERT_EQ(read.kind, "html");
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_EQ(read.sheets[0].rows,
              (Rows{{"Actif", "Résultat"}, {"BTC & ETH", "12,5"}, {"SOL spot", "-3"}}));
    EXPECT_THROW(readHtml("<html><body>rien</body></html>", {}), http::HttpError);
}

TEST(ImportJson, ListOfObjects) {
    const auto read = readFile(
        R"({"entries":[{"asset":"BTC","r":1.5,"values":{"f0000001":"x"}},{"asset":"ETH","note":null,"win":true}]})",
        "export.json", {});
    ASSERT_EQ(read.kind, "json");
    // Columns are the union of the keys in order of first appearance, with nested keys joined by a
    // dot. The second object lacks r and values, and its note is null; all three give an empty
    // string, so "true" still lands under win.
    EXPECT_EQ(read.sheets[0].rows, (Rows{{"asset", "r", "values.f0000001", "note", "win"},
                                         {"BTC", "1.5", "x"},
                                         {"ETH", "", "", "", "true"}}));
    EXPECT_THROW(readFile("[1,2]", "x.json", {}), http::HttpError);
}

TEST(ImportDocument, TheAgentCopiesOnlyWhatTheTextHolds) {
    const std::string text =
        "Relevé de mars\n\nActif  Sens   Entrée   Sortie\nBTC    long   3120,5   3200\nETH    "
        "short  1800\n\nFin du relevé\n";
    const auto reading = readDocumentTable(text, {});
    EXPECT_EQ(reading.sheet.rows, (Rows{{"Actif", "Sens", "Entrée", "Sortie"},
                                        {"BTC", "long", "3120,5", "3200"},
                                        {"ETH", "short", "1800"}}));
    // The ETH line has no exit price, the one gap in the table, and it has to stay empty instead
    // of taking a value from elsewhere.
    EXPECT_EQ(reading.blanked, 1);
    EXPECT_TRUE(reading.checked);
    EXPECT_FALSE(reading.more);
    EXPECT_NE(reading.note.find("2 lignes du document"), std::string::npos);
    EXPECT_THROW(readDocumentTable("Juste une phrase.\nEt une autre.", {}), http::HttpError);

    ReadLimits few;
    // The text has two rows under its header, so a limit of one leaves a row unread and sets more.
    few.maxDocumentRows = 1;
    EXPECT_TRUE(readDocumentTable(text, few).more);

    const auto file = readFile(text, "releve.txt", {});
    EXPECT_EQ(file.kind, "document");
    EXPECT_EQ(file.document->kind, "text");
    EXPECT_EQ(readFile("\x89PNG\r\n\x1a\n....", "capture.png", {}).document->kind, "image");
    // The explicit length is needed because the literal starts with a NUL byte; without it the
    // string would be empty.
    EXPECT_THROW(readFile(std::string("\x00\x01\x02", 3), "x.bin", {}), http::HttpError);
}

TEST(ImportDocument, WordParagraphsAndTables) {
    const auto docx =
        test::makeZip({{"word/document.xml",
                        "<?xml version=\"1.0\"?><w:document "
                        "xmlns:w=\"w\"><w:body><w:p><w:r><w:t>Mes trades</w:t></w:r></w:p>"
                        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Actif</w:t></w:r></w:p></"
                        "w:tc><w:tc><w:p><w:r><w:t>R</w:t></w:r></w:p></w:tc></w:tr>"
                        "<w:tr><w:tc><w:p><w:r><w:t>BTC</w:t></w:r></w:p></"
                        "w:tc><w:tc><w:p><w:r><w:t>1,5</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                        "</w:body></w:document>"}});
    const auto file = readFile(docx, "trades.docx", {});
    ASSERT_EQ(file.kind, "document");
    EXPECT_EQ(file.document->kind, "word");
    // readFile only extracts the text of a Word file. The table, without the "Mes trades"
    // paragraph above it, appears in this second step.
    const auto reading = readDocumentTable(file.documentText, {});
    EXPECT_EQ(reading.sheet.rows, (Rows{{"Actif", "R"}, {"BTC", "1,5"}}));
}

}  // namespace
}  // namespace tavro::journal::import

namespace tavro::journal::import {
namespace {

// Writes a one-page PDF by hand. TL sets a leading of 14 and the ' operator moves down one line
// before showing its text, so the first line sits at 720 - 14 = 706. Lines go in unescaped, so
// they must not contain backslashes or unbalanced parentheses.
std::string pdfWith(const std::vector<std::string>& lines) {
    std::string content = "BT /F1 11 Tf 72 720 Td 14 TL";
    for (const auto& l : lines) content += " (" + l + ") '";
    content += " ET";
    // An object's number is its index plus one, and the references such as "4 0 R" are written to
    // match, so reordering this list breaks the file.
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font "
        "<< /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, because the xref table must point at
        // the first byte of "N 0 obj".
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto o : offsets) {
        char line[32];
        // An xref entry must be exactly 20 bytes, since readers seek by entry number: 10 digits, a
        // space, 5 digits, a space, "n", a space and the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(ImportDocument, PdfTextThroughPoppler) {
    const auto pdf = pdfWith({"Releve de mars", "Actif   Sens    Entree", "BTC     long    3120,5",
                              "ETH     short   1800"});
    const auto file = readFile(pdf, "releve.pdf", {});
    ASSERT_EQ(file.kind, "document");
    EXPECT_EQ(file.document->kind, "pdf");
    EXPECT_EQ(file.document->pages, 1);
    const auto reading = readDocumentTable(file.documentText, {});
    EXPECT_EQ(
        reading.sheet.rows,
        (Rows{{"Actif", "Sens", "Entree"}, {"BTC", "long", "3120,5"}, {"ETH", "short", "1800"}}))
        << file.documentText;
    ReadLimits onePage;
    // A cap of zero already puts this one-page file over the limit.
    onePage.maxPages = 0;
    EXPECT_THROW(readFile(pdf, "releve.pdf", onePage), http::HttpError);
}

TEST(ImportCsv, TavrosOwnExportIsASheetPerTemplate) {
    const auto zip =
        test::makeZip({{"journal.md", "# Journal\n"},
                       {"Trade.csv", "Date;Titre;Actif\n2026-03-05 14:30;BTC;BTC\n"},
                       {"Idée.csv", "Date;Titre;L'idée\n2026-03-06 09:00;Range;Range\n"},
                       {"captures/a.png", "x"}});
    // Only the CSV entries become sheets, named after the entry without its extension; the
    // Markdown file and the capture are skipped. The names are compared as a set, so the order of
    // the sheets is left open.
    const auto read = readFile(zip, "journal-tavro.zip", {});
    ASSERT_EQ(read.kind, "csv");
    ASSERT_EQ(read.sheets.size(), 2u);
    std::set<std::string> names{read.sheets[0].name, read.sheets[1].name};
    EXPECT_EQ(names, (std::set<std::string>{"Trade", "Idée"}));
}

}  // namespace
}  // namespace tavro::journal::import

namespace tavro::journal::import {
namespace {

TEST(ImportHtml, DeepNestingIsRefusedBeforeTheParser) {
    struct Case {
        std::string page;
        std::size_t bound;
    };
    // Elements whose end tag may be omitted (p, li, tr, td) and void ones such as br do not count,
    // so the first table is 1 deep and the nested lists are 2. Tags inside scripts, comments and
    // quoted attributes are ignored, and unclosed divs add up.
    const std::vector<Case> cases{
        {"<table><tr><td>a<td>b<tr><td>c</table>", 1},
        {"<div><p>a<p>b<br><img src='x>y'></div><div><b>c</b></div>", 2},
        {"<ul><li>a<ul><li>b</ul></ul>", 2},
        {"<script>if (a<b) { '<div><div>' }</script><div></div>", 1},
        {"<!-- <div><div><div> --><span></span>", 1},
        {"<div><div><div>", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(nestingBound(c.page), c.bound) << c.page;

    std::string deep = "<html><body>";
    for (int i = 0; i < 20000; ++i) deep += "<div>";
    // A valid table closes the page, so the throw cannot be the one for a page without tables.
    deep += "<table><tr><td>x</td></tr></table>";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(readFile(deep, "page.html", {}), http::HttpError);
    // The time limit checks that the refusal comes early, before 20,000 nested elements are built
    // into a tree.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
}  // namespace tavro::journal::import
