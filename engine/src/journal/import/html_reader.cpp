/*
 * Reads the tables of an HTML page, one sheet for each table that holds rows. The page is decoded,
 * scanned for its nesting depth, and only then parsed into a tree by Gumbo. The tables are
 * collected from that tree, then their rows, then the text of each cell with its blanks reduced.
 * The collected pointers belong to the parsed tree, so they are valid only while the parser's
 * output lives. A page without a usable table is an error.
 */
#include "journal/import/html_reader.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "http/error.h"
#include "journal/import/text_decoding.h"

namespace tavro::journal::import {
namespace {

// A page whose computed depth is greater than this is refused before parsing; 400 itself still
// passes.
constexpr std::size_t kMaxNesting = 400;

// Both walks keep their own stack: a page of deeply nested elements must not exhaust the thread's.
void collectText(const GumboNode* root, std::string& out) {
    // Children are pushed last to first so that they are popped in document order. The text of a
    // table nested in the cell is gathered too.
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const auto* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            out += node->v.text.text;
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT) continue;
        const auto tag = node->v.element.tag;
        if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE) continue;
        // Without this space, "12<br>mai" would be read as "12mai".
        if (tag == GUMBO_TAG_BR) out += ' ';
        const auto& children = node->v.element.children;
        // The index counts down from length to 1 and is lowered only on access, as an unsigned
        // value could not go below zero to end the loop.
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
}

// Reduces each run of blanks to one space and drops those at both ends: a space is only noted when
// met, and written when a further character follows. The non-breaking space is two bytes in UTF-8,
// C2 A0, so both are consumed.
std::string collapsed(const std::string& text) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        const bool nbsp =
            c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || nbsp) {
            space = !out.empty();
            if (nbsp) ++i;
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(c);
    }
    return out;
}

// The rows of `table`, not descending into nested tables.
void collectRows(const GumboNode* node, std::vector<const GumboNode*>& rows) {
    const auto& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type != GUMBO_NODE_ELEMENT) continue;
        const auto tag = child->v.element.tag;
        // Rows may sit directly in the table or inside its sections, so the walk enters those
        // three elements and no other. A table within a cell is therefore never reached from here.
        if (tag == GUMBO_TAG_TR)
            rows.push_back(child);
        else if (tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TFOOT)
            collectRows(child, rows);
    }
}

void collectTables(const GumboNode* root, std::vector<const GumboNode*>& tables) {
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const auto* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) continue;
        // The walk goes on below a table it has found, so a nested table is listed as well, after
        // the one that contains it.
        if (node->v.element.tag == GUMBO_TAG_TABLE) tables.push_back(node);
        const auto& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
}

}  // namespace

// The HTML parser's time and memory grow with the square of the nesting depth (twenty thousand
// nested elements take gigabytes), so a page is first scanned for an upper bound of its depth:
// open tags less end tags, leaving out void elements and those whose end tag is optional (they
// close their own kind), and the raw text of scripts and styles. This scan finds tags only; the
// parser alone reads the page.
std::size_t nestingBound(std::string_view text) {
    static const std::set<std::string> unnested{
        "area",    "base",  "br",     "col",    "embed",    "hr",    "img",   "input", "link",
        "meta",    "param", "source", "track",  "wbr",      "p",     "li",    "dt",    "dd",
        "tr",      "td",    "th",     "option", "optgroup", "thead", "tbody", "tfoot", "colgroup",
        "caption", "rt",    "rp",     "html",   "head",     "body"};
    // In "<div><p><b></b></div>" the div brings depth to 1, the p is left out, the b brings it to
    // 2, and the end tags take it back to 0: the result is 2.
    std::size_t depth = 0, deepest = 0, i = 0;
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            const auto end = text.find("-->", i + 4);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        std::size_t j = i + 1;
        const bool closing = j < text.size() && text[j] == '/';
        if (closing) ++j;
        std::string name;
        while (j < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '-'))
            name += lower(text[j++]);
        // A "<" not followed by a tag name, as in "a < 3" or "<!doctype", opens nothing. The scan
        // resumes at j, which is always past that character, so the loop advances.
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
            i = j;
            continue;
        }
        // The tag's end, past quoted attribute values.
        char quote = 0;
        // Quotes are followed so that the ">" in title="a > b" does not end the tag.
        while (j < text.size() && (quote || text[j] != '>')) {
            if (quote && text[j] == quote)
                quote = 0;
            else if (!quote && (text[j] == '"' || text[j] == '\''))
                quote = text[j];
            ++j;
        }
        i = j;
        if (unnested.contains(name)) continue;
        if (closing) {
            // A stray end tag leaves depth at 0, since the unsigned count would otherwise wrap to
            // a huge value.
            if (depth > 0) --depth;
            continue;
        }
        deepest = std::max(deepest, ++depth);
        // The content of these elements is plain text, where "<" starts no element. The scan stops
        // on the end tag, not after it, so that the next pass takes the level back.
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            const auto end = text.find("</" + name, i);
            if (end == std::string_view::npos) break;
            i = end;
        }
    }
    return deepest;
}

// Looks at the first 2048 bytes only, so markup that starts later does not make a text count as
// HTML.
bool looksLikeHtml(std::string_view text) {
    const auto head = text.substr(0, 2048);
    std::string lower;
    for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("<html") != std::string::npos ||
           lower.find("<!doctype html") != std::string::npos ||
           lower.find("<table") != std::string::npos;
}

std::vector<Sheet> readHtml(std::string_view bytes, const ReadLimits& limits) {
    const auto decoded = decodeText(bytes);
    if (nestingBound(decoded.text) > kMaxNesting)
        throw http::HttpError(422,
                              "Cette page HTML imbrique ses éléments trop profondément : elle "
                              "n'est pas lue, par prudence.");
    // The custom deleter frees the tree with the same options that built it, on the error paths as
    // well.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, decoded.text.data(), decoded.text.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    std::vector<const GumboNode*> tables;
    collectTables(output->root, tables);
    std::vector<Sheet> sheets;
    for (const auto* table : tables) {
        Sheet sheet;
        // The number follows the sheets kept so far, so a table dropped as empty leaves no hole in
        // the numbering.
        sheet.name = "Tableau " + std::to_string(sheets.size() + 1);
        std::vector<const GumboNode*> rows;
        collectRows(table, rows);
        for (const auto* tr : rows) {
            std::vector<std::string> cells;
            const auto& children = tr->v.element.children;
            for (unsigned i = 0; i < children.length; ++i) {
                const auto* cell = static_cast<const GumboNode*>(children.data[i]);
                // Each td or th gives exactly one value; a colspan is not read, so a spanning cell
                // does not shift in extra blanks.
                if (cell->type != GUMBO_NODE_ELEMENT ||
                    (cell->v.element.tag != GUMBO_TAG_TD && cell->v.element.tag != GUMBO_TAG_TH))
                    continue;
                std::string text;
                collectText(cell, text);
                cells.push_back(collapsed(text));
            }
            addRow(sheet, std::move(cells), limits);
            if (sheet.tooLarge) break;
        }
        trimSheet(sheet);
        // A sheet flagged tooLarge is kept even without rows, so that the flag reaches the caller.
        if (sheet.rowCount > 0 || sheet.tooLarge) sheets.push_back(std::move(sheet));
    }
    if (sheets.empty())
        throw http::HttpError(422, "Cette page HTML n'a aucun tableau : il n'y a rien à importer.");
    return sheets;
}

}  // namespace tavro::journal::import
