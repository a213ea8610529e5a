/*
 * Turns a JSON document into one sheet of text cells. The bytes are decoded to UTF-8 and parsed,
 * the list of objects is located, and the objects are then walked twice: once to fix the columns,
 * once to fill the rows. Input that does not parse, or holds no usable list, ends in a 422 error.
 */
#include "journal/import/json_reader.h"

#include <map>
#include <nlohmann/json.hpp>

#include "http/error.h"
#include "journal/import/text_decoding.h"

namespace tavro::journal::import {

using nlohmann::json;

Sheet readJson(std::string_view bytes, const ReadLimits& limits) {
    const auto decoded = decodeText(bytes);
    json doc = json::parse(decoded.text, nullptr, false);
    if (doc.is_discarded())
        throw http::HttpError(422, "Ce fichier JSON est mal formé : il ne se lit pas.");
    const json* list = nullptr;
    if (doc.is_array()) {
        list = &doc;
    } else if (doc.is_object()) {
        // The first of these names that holds an array wins, whatever other arrays the object has.
        for (const char* key : {"entries", "trades", "rows", "data"})
            if (doc.contains(key) && doc[key].is_array()) {
                list = &doc[key];
                break;
            }
        if (!list) {
            // With none of those names, a lone array is unambiguous and is taken; two or more are
            // refused rather than chosen between.
            int arrays = 0;
            for (auto& [k, v] : doc.items())
                if (v.is_array()) ++arrays, list = &v;
            if (arrays != 1) list = nullptr;
        }
    }
    if (!list || list->empty() ||
        !std::all_of(list->begin(), list->end(), [](const json& e) { return e.is_object(); }))
        throw http::HttpError(
            422, "Ce JSON n'est pas une liste d'objets : il n'y a pas de tableau à importer.");
    // Nested objects such as `values` are flattened one level: "values.f1a2b3c4".
    auto cellsOf = [](const json& item) {
        // `{"a": {"b": 1}}` gives the column "a.b" with "1". `links`, arrays and deeper objects
        // stay whole as JSON text, and null becomes an empty cell.
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& [k, v] : item.items()) {
            if (v.is_object() && k != "links") {
                for (auto& [k2, v2] : v.items())
                    out.emplace_back(k + "." + k2, v2.is_string() ? v2.get<std::string>()
                                                   : v2.is_null() ? ""
                                                                  : v2.dump());
            } else {
                out.emplace_back(k, v.is_string() ? v.get<std::string>()
                                    : v.is_null() ? ""
                                                  : v.dump());
            }
        }
        return out;
    };
    std::vector<std::string> headers;
    std::map<std::string, std::size_t> index;
    for (const auto& item : *list)
        for (const auto& [k, v] : cellsOf(item))
            if (index.emplace(k, headers.size()).second) headers.push_back(k);
    Sheet sheet;
    sheet.name = "Feuille 1";
    // The header goes through addRow like the rest, so it counts towards maxRows and is cut at the
    // same column as the data.
    addRow(sheet, headers, limits);
    for (const auto& item : *list) {
        // Sized to the full header first, so a key missing from this object leaves an empty cell
        // and the others keep their column.
        std::vector<std::string> row(headers.size());
        for (auto& [k, v] : cellsOf(item)) row[index[k]] = std::move(v);
        addRow(sheet, std::move(row), limits);
        if (sheet.tooLarge) break;
    }
    trimSheet(sheet);
    return sheet;
}

}  // namespace tavro::journal::import
