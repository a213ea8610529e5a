/*
 * Turns an .xlsx archive into a list of sheets whose cells are all text. readXlsx first gathers
 * what the cells refer to (sheet paths, shared strings, date styles), and only then walks the rows
 * and hands them to addRow. A number is a date only through its style, so isDateFormat judges the
 * styles once and serialDateText converts the cells that use them. Relationships, shared strings,
 * styles or a sheet may be absent, but the workbook part is required and XML that does not parse
 * refuses the file.
 */
#include "journal/import/xlsx_reader.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "http/error.h"
#include "journal/import/xml_document.h"

namespace tavro::journal::import {
namespace {

std::string numberText(std::string_view raw) { return std::string(raw); }

// Built-in ids are settled by number, as the file need not spell out their code and the caller
// then passes an empty one.
bool isDateFormat(int id, const std::string& code) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
        (id >= 50 && id <= 58))
        return true;
    if (code.empty()) return false;
    // A custom format is a date when it holds date or time letters outside quotes and brackets.
    bool quoted = false;
    int bracket = 0;
    // Colours and literal text would give false matches: the "d" of [Red] sits in brackets and is
    // skipped, as is a character after a backslash. "dd/mm/yyyy" matches at its first letter.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\')
            ++i;
        else if (c == '[')
            ++bracket;
        else if (c == ']')
            bracket = std::max(0, bracket - 1);
        else if (!bracket && std::string_view("dmyhsDMYHS").find(c) != std::string_view::npos)
            return true;
    }
    return false;
}

// A leading slash starts from the archive's root; other targets are relative to xl/.
// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and "../a.xml" becomes "a.xml".
std::string resolveTarget(const std::string& target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string t = target;
    std::string base = "xl/";
    while (t.rfind("../", 0) == 0) t = t.substr(3), base.clear();
    return base + t;
}

}  // namespace

int columnOfReference(std::string_view ref) {
    int col = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        // Base 26 with digits from 1 to 26: "AB12" gives 1 * 26 + 2 = 28, so index 27. The bound
        // is tested inside the loop, so a long run of letters cannot overflow.
        col = col * 26 + (ref[i] - 'A' + 1);
        if (col > 16384) return -1;
    }
    return i == 0 ? -1 : col - 1;
}

std::string serialDateText(double serial, bool date1904) {
    // Day 0 of the 1900 system is 1899-12-30 once Excel's phantom 29 February 1900 is counted.
    double days = std::floor(serial);
    double frac = serial - days;
    // Serials of the 1904 system start 1462 days later and are shifted onto the 1900 count.
    long long n = static_cast<long long>(days) + (date1904 ? 1462 : 0);
    // Serial 1 is 1900-01-01, two days after 1899-12-30, so early serials need one more day; from
    // 61 on, the phantom day makes up for it.
    if (!date1904 && n < 61) n += 1;  // before the phantom day
    // Days since 1899-12-30 to a civil date (Howard Hinnant's algorithm from 1970-01-01).
    long long z = n - 25569 + 719468;
    // Serial 45292 gives z = 739191, era 5, doe 8706, yoe 23, doy 306 and mp 10, hence 2024-01-01.
    // Years start in March in this count, which is why January and February get one added to y at
    // the end.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char out[96];
    // Rounding absorbs the binary error of fractions such as one third, which is 08:00.
    long long secs = std::llround(frac * 86400.0);
    // A fraction that rounds up to a whole day stays at 23:59:59, because the date is already
    // worked out.
    if (secs >= 86400) secs = 86399;
    // Midnight is written as the date alone, so it looks the same as a date without a time.
    if (secs == 0) {
        std::snprintf(out, sizeof out, "%04lld-%02u-%02u", y, m, d);
    } else if (secs % 60 == 0) {
        std::snprintf(out, sizeof out, "%04lld-%02u-%02u %02lld:%02lld", y, m, d, secs / 3600,
                      secs / 60 % 60);
    } else {
        std::snprintf(out, sizeof out, "%04lld-%02u-%02u %02lld:%02lld:%02lld", y, m, d,
                      secs / 3600, secs / 60 % 60, secs % 60);
    }
    return out;
}

bool isXlsx(const ZipArchive& zip) { return zip.has("xl/workbook.xml"); }

std::vector<Sheet> readXlsx(ZipArchive& zip, const ReadLimits& limits) {
    // parseXml parses in place, so the document points into this text: it has to stay alive and
    // untouched as long as the document is used.
    auto workbookText = zip.read("xl/workbook.xml");
    if (!workbookText) throw http::HttpError(422, "Ce classeur n'a pas de feuille lisible.");
    pugi::xml_document workbook;
    parseXml(workbook, *workbookText);
    const auto root = workbook.child("workbook");
    const bool date1904 =
        std::string(root.child("workbookPr").attribute("date1904").value()) == "1" ||
        std::string(root.child("workbookPr").attribute("date1904").value()) == "true";

    // Sheets name their part by relationship id; without a match, the sheet's position gives the
    // path below.
    std::map<std::string, std::string> targets;
    if (auto relsText = zip.read("xl/_rels/workbook.xml.rels")) {
        pugi::xml_document rels;
        parseXml(rels, *relsText);
        for (auto r : rels.child("Relationships").children("Relationship"))
            targets[r.attribute("Id").value()] = resolveTarget(r.attribute("Target").value());
    }

    std::vector<std::string> shared;
    if (auto sharedText = zip.read("xl/sharedStrings.xml")) {
        pugi::xml_document doc;
        parseXml(doc, *sharedText);
        // Cells refer to these strings by position, so an empty one is pushed too. Only t and r
        // children are read, which leaves out phonetic guides.
        for (auto si : doc.child("sst").children("si")) {
            std::string text;
            if (auto t = si.child("t")) text = innerText(t);
            for (auto r : si.children("r")) text += innerText(r.child("t"));
            shared.push_back(std::move(text));
        }
    }

    std::set<int> dateStyles;
    if (auto stylesText = zip.read("xl/styles.xml")) {
        pugi::xml_document doc;
        parseXml(doc, *stylesText);
        const auto ss = doc.child("styleSheet");
        std::map<int, std::string> codes;
        for (auto f : ss.child("numFmts").children("numFmt"))
            codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
        // A cell's style number is a position in cellXfs, so every xf counts, date or not.
        int index = 0;
        for (auto xf : ss.child("cellXfs").children("xf")) {
            const int id = xf.attribute("numFmtId").as_int();
            if (isDateFormat(id, codes.contains(id) ? codes[id] : std::string()))
                dateStyles.insert(index);
            ++index;
        }
    }

    std::vector<Sheet> sheets;
    int position = 0;
    for (auto s : root.child("sheets").children("sheet")) {
        ++position;
        Sheet sheet;
        sheet.name = s.attribute("name").value();
        sheet.typedNumbers = true;
        if (sheet.name.empty()) sheet.name = "Feuille " + std::to_string(position);
        const std::string rid = s.attribute("r:id").value();
        const auto path = targets.contains(rid)
                              ? targets[rid]
                              : "xl/worksheets/sheet" + std::to_string(position) + ".xml";
        auto text = zip.read(path);
        // A sheet without its part stays in the list, empty.
        if (!text) {
            sheets.push_back(std::move(sheet));
            continue;
        }
        pugi::xml_document doc;
        parseXml(doc, *text);
        long long expectedRow = 1;
        for (auto row : doc.child("worksheet").child("sheetData").children("row")) {
            // Rows left out by the file are empty rows.
            const long long r = row.attribute("r").as_llong(expectedRow);
            // The test on rowCount stops the filling when a file gives a row a huge number.
            while (expectedRow < r && sheet.rowCount <= limits.maxRows) {
                addRow(sheet, {}, limits);
                ++expectedRow;
            }
            expectedRow = r + 1;
            std::vector<std::string> cells;
            int next = 0;
            for (auto c : row.children("c")) {
                // A cell without a usable reference takes the column after the previous cell.
                int col = columnOfReference(c.attribute("r").value());
                if (col < 0) col = next;
                next = col + 1;
                // Has to come before the resize below, or one far-off cell would stretch the whole
                // row. cutColumns keeps the largest excess seen.
                if (col > limits.maxColumns + 1) {
                    sheet.cutColumns = std::max(sheet.cutColumns, col + 1 - limits.maxColumns);
                    continue;
                }
                const std::string type = c.attribute("t").value();
                const std::string v = c.child("v").text().get();
                std::string value;
                if (type == "s") {
                    const auto i = std::strtoul(v.c_str(), nullptr, 10);
                    value = i < shared.size() ? shared[i] : "";
                } else if (type == "inlineStr") {
                    value = innerText(c.child("is"));
                } else if (type == "b") {
                    // Both words are among those readYesNo knows once folded.
                    value = v == "1" ? "VRAI" : "FAUX";
                } else if (type == "str" || type == "e") {
                    value = v;
                } else if (!v.empty() && dateStyles.contains(c.attribute("s").as_int(-1))) {
                    char* end = nullptr;
                    const double serial = std::strtod(v.c_str(), &end);
                    // A serial that cannot be read or is out of range keeps its raw text. In the
                    // 1900 system 2958465 is 9999-12-31, so the bound keeps the year to four
                    // digits.
                    value = end && *end == '\0' && std::isfinite(serial) && serial >= 0 &&
                                    serial < 2958466
                                ? serialDateText(serial, date1904)
                                : v;
                } else {
                    value = numberText(v);
                }
                // Blank cells may be absent from the file; the resize fills the gap with empty
                // texts.
                if (static_cast<int>(cells.size()) <= col) cells.resize(col + 1);
                cells[col] = std::move(value);
            }
            addRow(sheet, std::move(cells), limits);
            if (sheet.tooLarge) break;
        }
        trimSheet(sheet);
        sheets.push_back(std::move(sheet));
    }
    if (sheets.empty()) throw http::HttpError(422, "Ce classeur n'a pas de feuille lisible.");
    return sheets;
}

}  // namespace tavro::journal::import
