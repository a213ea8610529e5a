#include "journal/import/html_reader.h"

#include <gumbo.h>

#include <memory>

#include "http/error.h"
#include "journal/import/text_decoding.h"

namespace tavro::journal::import {
namespace {

void collectText(const GumboNode* node, std::string& out) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        out += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT) return;
    const auto tag = node->v.element.tag;
    if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE) return;
    if (tag == GUMBO_TAG_BR) out += ' ';
    const auto& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) collectText(static_cast<const GumboNode*>(children.data[i]), out);
}

std::string collapsed(const std::string& text) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        const bool nbsp = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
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
        if (tag == GUMBO_TAG_TR) rows.push_back(child);
        else if (tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TFOOT) collectRows(child, rows);
    }
}

void collectTables(const GumboNode* node, std::vector<const GumboNode*>& tables) {
    if (node->type != GUMBO_NODE_ELEMENT) return;
    if (node->v.element.tag == GUMBO_TAG_TABLE) tables.push_back(node);
    const auto& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) collectTables(static_cast<const GumboNode*>(children.data[i]), tables);
}

}  // namespace

bool looksLikeHtml(std::string_view text) {
    const auto head = text.substr(0, 2048);
    std::string lower;
    for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("<html") != std::string::npos || lower.find("<!doctype html") != std::string::npos ||
           lower.find("<table") != std::string::npos;
}

std::vector<Sheet> readHtml(std::string_view bytes, const ReadLimits& limits) {
    const auto decoded = decodeText(bytes);
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, decoded.text.data(), decoded.text.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    std::vector<const GumboNode*> tables;
    collectTables(output->root, tables);
    std::vector<Sheet> sheets;
    for (const auto* table : tables) {
        Sheet sheet;
        sheet.name = "Tableau " + std::to_string(sheets.size() + 1);
        std::vector<const GumboNode*> rows;
        collectRows(table, rows);
        for (const auto* tr : rows) {
            std::vector<std::string> cells;
            const auto& children = tr->v.element.children;
            for (unsigned i = 0; i < children.length; ++i) {
                const auto* cell = static_cast<const GumboNode*>(children.data[i]);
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
        if (sheet.rowCount > 0 || sheet.tooLarge) sheets.push_back(std::move(sheet));
    }
    if (sheets.empty()) throw http::HttpError(422, "Cette page HTML n'a aucun tableau : il n'y a rien à importer.");
    return sheets;
}

}  // namespace tavro::journal::import
