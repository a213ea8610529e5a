/*
 * Reads the sheets of an OpenDocument archive from its content.xml. isOds recognises the archive,
 * and readOds then walks each table, expanding repeated cells and rows and passing the result to
 * addRow. Empty cells and rows are only counted until something filled follows them, because a
 * spreadsheet can declare huge empty runs after its data. cellText decides what text each cell
 * contributes.
 */
#include "journal/import/ods_reader.h"

#include <algorithm>

#include "http/error.h"
#include "journal/import/xml_document.h"

namespace tavro::journal::import {
namespace {

// Typed cells are read from their attributes, not from the displayed paragraphs, which depend on
// the cell's format and locale. Other types, strings included, fall through to the paragraphs,
// joined by line breaks.
std::string cellText(const pugi::xml_node& cell) {
    const std::string type = cell.attribute("office:value-type").value();
    if (type == "float" || type == "percentage" || type == "currency")
        return cell.attribute("office:value").value();
    if (type == "date") {
        std::string v = cell.attribute("office:date-value").value();
        const auto t = v.find('T');
        // "2024-03-05T14:30:00" becomes "2024-03-05 14:30:00", while a time of exactly midnight is
        // dropped: "2024-03-05T00:00:00" becomes "2024-03-05".
        if (t != std::string::npos) {
            v[t] = ' ';
            if (v.size() > t + 6 && v.substr(t + 1) == "00:00:00") v.resize(t);
        }
        return v;
    }
    if (type == "boolean")
        return std::string(cell.attribute("office:boolean-value").value()) == "true" ? "VRAI"
                                                                                     : "FAUX";
    std::string out;
    for (auto p : cell.children("text:p")) {
        if (!out.empty()) out += '\n';
        out += innerText(p);
    }
    return out;
}

}  // namespace

bool isOds(ZipArchive& zip) {
    if (!zip.has("content.xml")) return false;
    const auto mime = zip.read("mimetype");
    // Only the start of the type is compared, so text after it, such as a line break, does not
    // matter.
    return mime && mime->rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0;
}

std::vector<Sheet> readOds(ZipArchive& zip, const ReadLimits& limits) {
    auto text = zip.read("content.xml");
    if (!text) throw http::HttpError(422, "Ce classeur n'a pas de feuille lisible.");
    pugi::xml_document doc;
    parseXml(doc, *text);
    std::vector<Sheet> sheets;
    const auto body =
        doc.child("office:document-content").child("office:body").child("office:spreadsheet");
    for (auto table : body.children("table:table")) {
        Sheet sheet;
        sheet.name = table.attribute("table:name").value();
        sheet.typedNumbers = true;
        if (sheet.name.empty()) sheet.name = "Feuille " + std::to_string(sheets.size() + 1);
        // Rows may sit in header-rows or row-groups.
        std::vector<pugi::xml_node> rows;
        for (auto n : table.children()) {
            if (std::string(n.name()) == "table:table-row")
                rows.push_back(n);
            else
                for (auto r : n.children("table:table-row")) rows.push_back(r);
        }
        // Empty rows waiting for a filled one. Three between two filled rows are added when the
        // second arrives; those after the last filled row never are.
        std::int64_t pendingEmpty = 0;
        for (auto row : rows) {
            std::vector<std::string> cells;
            int pendingCells = 0;
            for (auto c : row.children()) {
                const std::string name = c.name();
                if (name != "table:table-cell" && name != "table:covered-table-cell") continue;
                // The count comes from the file: a missing one means 1, and the clamp keeps zero,
                // negative or enormous values out of the sums below.
                const int repeat =
                    std::clamp(c.attribute("table:number-columns-repeated").as_int(1), 1, 1 << 20);
                auto value = cellText(c);
                if (value.empty()) {
                    pendingCells += repeat;  // trailing empty cells are never materialised
                    continue;
                }
                if (static_cast<int>(cells.size()) + pendingCells + repeat >
                    limits.maxColumns + 1) {
                    sheet.cutColumns =
                        std::max(sheet.cutColumns, static_cast<int>(cells.size()) + pendingCells +
                                                       repeat - limits.maxColumns);
                    break;
                }
                // Fills the gap so that later values keep their column: A, two empty cells, then B
                // gives A, "", "", B.
                cells.resize(cells.size() + pendingCells);
                pendingCells = 0;
                for (int k = 0; k < repeat; ++k) cells.push_back(value);
            }
            const auto repeat = std::clamp<std::int64_t>(
                row.attribute("table:number-rows-repeated").as_llong(1), 1, 1 << 24);
            if (cells.empty()) {
                pendingEmpty += repeat;  // nor are trailing empty rows
                continue;
            }
            // Both loops watch `tooLarge`, so a row declared as repeated millions of times stops
            // at the first one over the limit.
            for (; pendingEmpty > 0 && !sheet.tooLarge; --pendingEmpty) addRow(sheet, {}, limits);
            pendingEmpty = 0;
            for (std::int64_t k = 0; k < repeat && !sheet.tooLarge; ++k)
                addRow(sheet, cells, limits);
            if (sheet.tooLarge) break;
        }
        trimSheet(sheet);
        sheets.push_back(std::move(sheet));
    }
    // Reached when the spreadsheet holds no table at all; a table without data still counts as a
    // sheet.
    if (sheets.empty()) throw http::HttpError(422, "Ce classeur n'a pas de feuille lisible.");
    return sheets;
}

}  // namespace tavro::journal::import
