/*
 * Finds the largest table-like block in a plain text and copies it into a sheet. The text is cut
 * into lines, and each line into fields by the first separator that fits it. Consecutive lines
 * that could share a header form a run, and the longest run becomes the sheet, with its first line
 * as header. Short rows are padded and counted, and a note in French tells the user how much was
 * copied and how much lies outside.
 */
#include "journal/import/document_reading.h"

#include <sstream>

#include "http/error.h"

namespace tavro::journal::import {
namespace {

std::string trimmed(std::string s) {
    const auto a = s.find_first_not_of(" \t\r\f\v");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\f\v") - a + 1);
}

std::vector<std::string> splitOn(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == sep) {
            out.push_back(trimmed(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(trimmed(cur));
    // A bar table's outer bars leave empty ends.
    if (sep == '|') {
        // "| a | b |" splits into "", a, b, "" and ends as a, b. One empty field at most is
        // dropped at each end, so empty cells in the middle keep their column.
        if (!out.empty() && out.front().empty()) out.erase(out.begin());
        if (!out.empty() && out.back().empty()) out.pop_back();
    }
    return out;
}

// Splits on gaps of two blanks or more and keeps a single blank inside the value: "BTC  long  1
// 000" gives BTC, long and "1 000".
std::vector<std::string> splitGaps(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    int spaces = 0;
    for (char c : trimmed(line)) {
        if (c == ' ' || c == '\t') {
            ++spaces;
            continue;
        }
        if (spaces >= 2 && !cur.empty()) {
            out.push_back(cur);
            cur.clear();
        } else if (spaces == 1) {
            cur += ' ';
        }
        spaces = 0;
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The order matters, as the first separator found wins: a line with tabs may hold semicolons
// within its values. One bar alone is taken as ordinary text; two are needed to split on it.
std::vector<std::string> fieldsOf(const std::string& line) {
    if (line.find('\t') != std::string::npos) return splitOn(line, '\t');
    if (std::count(line.begin(), line.end(), '|') >= 2) return splitOn(line, '|');
    if (line.find(';') != std::string::npos) return splitOn(line, ';');
    return splitGaps(line);
}

bool isRule(const std::string& line) {
    // "---|---" or "=====" lines under a header.
    const auto t = trimmed(line);
    return !t.empty() && t.find_first_not_of("-=|+: ") == std::string::npos;
}

}  // namespace

DocumentReading readDocumentTable(const std::string& text, const ReadLimits& limits) {
    std::vector<std::string> lines;
    std::istringstream in(text.substr(
        0, static_cast<std::size_t>(std::min<std::int64_t>(text.size(), limits.maxChars * 4))));
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    // The longest run of lines of two fields or more, none wider than its first line.
    std::size_t bestStart = 0, bestLen = 0;
    for (std::size_t i = 0; i < lines.size();) {
        const auto head = fieldsOf(lines[i]);
        if (head.size() < 2) {
            ++i;
            continue;
        }
        // The run goes on through rule lines and lines of two fields up to the header's count. A
        // blank or wider line ends it, and the scan resumes on that very line, so a wider line can
        // head its own run.
        std::size_t j = i + 1;
        while (j < lines.size() && (isRule(lines[j]) || [&] {
                   const auto n = fieldsOf(lines[j]).size();
                   return n >= 2 && n <= head.size();
               }()))
            ++j;
        // The strict comparison keeps the earliest run when two have the same length. Rule lines
        // count in the length.
        if (j - i > bestLen) bestStart = i, bestLen = j - i;
        i = j;
    }
    if (bestLen < 2)
        throw http::HttpError(
            422,
            "L'agent n'a trouvé aucun tableau dans ce document : aucune suite de lignes "
            "n'y sépare plusieurs valeurs. Il n'en invente pas.");

    DocumentReading out;
    out.sheet.name = "Tableau lu";
    const auto header = fieldsOf(lines[bestStart]);
    addRow(out.sheet, header, limits);
    int rows = 0;
    out.checked = true;
    for (std::size_t k = bestStart + 1; k < bestStart + bestLen; ++k) {
        if (isRule(lines[k])) continue;
        if (rows >= limits.maxDocumentRows) {
            out.more = true;
            break;
        }
        auto fields = fieldsOf(lines[k]);
        for (auto& f : fields)
            if (text.find(f) == std::string::npos)
                f.clear();  // never written unless the text holds it
        for (auto& f : fields)
            if (f.empty()) ++out.blanked;
        // Missing trailing cells are counted before the resize hides them: under a header of 4, a
        // row of 3 fields with one empty adds 2 to blanked.
        if (fields.size() < header.size())
            out.blanked += static_cast<int>(header.size() - fields.size());
        fields.resize(header.size());
        addRow(out.sheet, std::move(fields), limits);
        ++rows;
    }
    trimSheet(out.sheet);
    // Rows of the run dropped by the row limit are not counted here; the more flag reports them.
    std::size_t outsideText = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if ((k < bestStart || k >= bestStart + bestLen) && !trimmed(lines[k]).empty())
            ++outsideText;
    out.note = "J'ai recopié un tableau de " + std::to_string(rows) +
               (rows > 1 ? " lignes" : " ligne") + " et " + std::to_string(header.size()) +
               " colonnes, tel que le document l'écrit.";
    if (outsideText > 0)
        out.note += " " + std::to_string(outsideText) +
                    (outsideText > 1 ? " lignes du document, hors de ce tableau, ne sont pas lues."
                                     : " ligne du document, hors de ce tableau, n'est pas lue.");
    return out;
}

}  // namespace tavro::journal::import
