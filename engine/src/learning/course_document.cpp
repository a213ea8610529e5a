/*
 * Checks course document JSON against the block and inline rules, and flattens inline content to a
 * string. Two recursive pairs do the checking: blocksAt walks a list and hands its entries to
 * block, inlineAt does the same with inlineElement, and headings, paragraphs and table cells cross
 * from the first pair to the second. An empty Fault means nothing wrong; the first message found
 * goes straight up and ends the walk.
 */
#include "learning/course_document.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavro::learning {
namespace {

using nlohmann::json;
using Fault = std::optional<std::string>;

// Has to run before `object[key]` on a const json, since operator[] there requires the key to
// exist. find() gives end() on a value that isn't an object, so that case answers false too.
bool isText(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

bool isCount(const json& value) { return value.is_number_integer() && value.get<long long>() >= 0; }

Fault inlineAt(const json& content, int depth);

Fault inlineElement(const json& element, int depth) {
    if (!element.is_object() || !isText(element, "t")) return "élément de texte inconnu : ?";
    const auto t = element["t"].get<std::string>();
    if (t == "text") return isText(element, "text") ? Fault{} : Fault{"texte attendu"};
    if (t == "strong" || t == "emph") {
        // Tested first because the const `element["c"]` below needs the key. Each nesting costs
        // one level: text in a strong inside a top-level emph is checked at depth 3.
        if (!element.contains("c")) return "texte attendu";
        return inlineAt(element["c"], depth + 1);
    }
    if (t == "math") return isText(element, "tex") ? Fault{} : Fault{"formule attendue"};
    if (t == "break") return std::nullopt;
    return "élément de texte inconnu : " + t;
}

Fault inlineAt(const json& content, int depth) {
    if (depth > kMaxDocumentDepth) return "texte trop imbriqué";
    if (!content.is_array()) return "texte attendu";
    for (const auto& element : content)
        if (auto fault = inlineElement(element, depth)) return fault;
    return std::nullopt;
}

Fault blocksAt(const json& blocks, int depth);

Fault table(const json& block) {
    static constexpr std::array<std::string_view, 4> kAlign = {"left", "center", "right",
                                                               "default"};
    const auto align = block.find("align");
    const auto head = block.find("head");
    const auto rows = block.find("rows");
    if (align == block.end() || !align->is_array() || head == block.end() || !head->is_array() ||
        rows == block.end() || !rows->is_array())
        return "tableau attendu";
    for (const auto& a : *align) {
        if (!a.is_string()) return "alignement inconnu : ?";
        const auto value = a.get<std::string>();
        if (std::find(kAlign.begin(), kAlign.end(), value) == kAlign.end())
            return "alignement inconnu : " + value;
    }
    // `align` sets the width. With three alignments, a head of 0 cells (no header) or 3 passes and
    // a head of 2 is a fault; a row must have exactly 3, so an empty row is refused.
    const auto columns = align->size();
    if (columns == 0 || (!head->empty() && head->size() != columns))
        return "tableau aux colonnes inégales";
    for (const auto& cell : *head)
        if (auto fault = inlineAt(cell, 1)) return fault;
    for (const auto& row : *rows) {
        if (!row.is_array() || row.size() != columns) return "tableau aux colonnes inégales";
        for (const auto& cell : row)
            if (auto fault = inlineAt(cell, 1)) return fault;
    }
    return std::nullopt;
}

Fault block(const json& b, int depth) {
    if (!b.is_object() || !isText(b, "t")) return "bloc inconnu : ?";
    const auto t = b["t"].get<std::string>();
    if (t == "heading") {
        const auto level = b.find("level");
        if (level == b.end() || !level->is_number_integer() ||
            (level->get<int>() != 2 && level->get<int>() != 3))
            return "niveau de titre inconnu";
        if (!isText(b, "number") || !isText(b, "anchor")) return "titre incomplet";
        // A missing `c` becomes null, which inlineAt refuses because it is not an array. Inline
        // depth restarts at 1 here, whatever the depth of the enclosing blocks.
        return inlineAt(b.value("c", json()), 1);
    }
    if (t == "paragraph") return inlineAt(b.value("c", json()), 1);
    if (t == "list") {
        const auto ordered = b.find("ordered");
        const auto start = b.find("start");
        const auto items = b.find("items");
        if (ordered == b.end() || !ordered->is_boolean() || start == b.end() || !isCount(*start) ||
            items == b.end() || !items->is_array())
            return "liste attendue";
        for (const auto& item : *items)
            if (auto fault = blocksAt(item, depth + 1)) return fault;
        return std::nullopt;
    }
    if (t == "table") return table(b);
    if (t == "math") return isText(b, "tex") ? Fault{} : Fault{"formule attendue"};
    if (t == "box") {
        if (!isText(b, "kind")) return "encadré inconnu : ?";
        const auto kind = b["kind"].get<std::string>();
        if (kind != "encadre" && kind != "avertissement" && kind != "centre")
            return "encadré inconnu : " + kind;
        return blocksAt(b.value("c", json()), depth + 1);
    }
    if (t == "rule") return std::nullopt;
    return "bloc inconnu : " + t;
}

Fault blocksAt(const json& blocks, int depth) {
    // The limit is 24 and checkBlocks starts at 1, so 23 lists or boxes can sit inside one
    // another; the contents of a 24th would be at depth 25 and are refused. This also bounds the
    // recursion.
    if (depth > kMaxDocumentDepth) return "blocs trop imbriqués";
    if (!blocks.is_array()) return "blocs attendus";
    for (const auto& b : blocks)
        if (auto fault = block(b, depth)) return fault;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkBlocks(const json& blocks) { return blocksAt(blocks, 1); }

std::optional<std::string> checkInline(const json& content) { return inlineAt(content, 1); }

// Expects content that passes checkInline: a value that isn't an array gives an empty string, but
// an element that isn't an object makes value() throw.
std::string plainText(const json& content) {
    std::string out;
    if (!content.is_array()) return out;
    for (const auto& e : content) {
        const auto t = e.value("t", std::string());
        if (t == "text")
            out += e.value("text", std::string());
        else if (t == "strong" || t == "emph")
            out += plainText(e.value("c", json()));
        else if (t == "math")
            out += e.value("tex", std::string());
        else if (t == "break")
            out += ' ';
    }
    return out;
}

}  // namespace tavro::learning
