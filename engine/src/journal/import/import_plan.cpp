/*
 * Turns the client's JSON into an ImportPlan and back, and presents a sheet as headers plus data
 * rows. readPlan gathers every issue instead of stopping at the first, so its plan is complete
 * only when it added none. Row numbers are 1-based with 0 for no header, in the plan as in
 * detectHeaderRow and viewOf, while column and sheet indexes start at 0. A TableView borrows the
 * sheet's rows rather than copying them.
 */
#include "journal/import/import_plan.h"

#include "journal/import/value_reading.h"
#include "journal/journal_entry_input.h"

namespace tavro::journal::import {

using nlohmann::json;

namespace {

// Accepts whole numbers from 0 to 99999, which keeps the later conversion to int in range; 3.0 is
// a float and is refused. It also serves for sheet and header row numbers, and does not know how
// many the file really has.
std::optional<int> columnOf(const json& v) {
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() < 100000)
        return v.get<int>();
    return std::nullopt;
}

bool oneOf(const std::string& v, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (v == e) return true;
    return false;
}

}  // namespace

// The body must be a JSON object, since value() throws on any other type. A key that fails its
// check leaves the struct's default in place, so look at the issues before using the plan.
ImportPlan readPlan(const json& body, std::vector<http::Issue>& issues) {
    ImportPlan p;
    static const std::set<std::string> keys{"templateId",  "sheet",      "headerRow", "mapping",
                                            "eventColumn", "tagsColumn", "dateOrder", "decimal",
                                            "timeZone",    "status",     "revision"};
    for (const auto& [k, v] : body.items())
        if (!keys.contains(k)) issues.push_back({k, "Clé inconnue : « " + k + " »."});
    const auto tpl = body.value("templateId", json(nullptr));
    if (!tpl.is_string())
        issues.push_back({"templateId", "Choisis le modèle des entrées."});
    else
        p.templateId = tpl;
    // The default stands in only for an absent key: an explicit null is refused here, whereas for
    // eventColumn and tagsColumn null means no column.
    const auto sheet = body.value("sheet", json(0));
    if (!columnOf(sheet))
        issues.push_back({"sheet", "Une feuille du fichier est attendue."});
    else
        p.sheet = sheet;
    const auto header = body.value("headerRow", json(1));
    if (!columnOf(header))
        issues.push_back({"headerRow", "Une ligne du fichier est attendue."});
    else
        p.headerRow = header;
    for (const char* key : {"eventColumn", "tagsColumn"}) {
        const auto v = body.value(key, json(nullptr));
        if (v.is_null()) continue;
        if (!columnOf(v))
            issues.push_back({key, "Une colonne du fichier est attendue."});
        else
            (std::string(key) == "eventColumn" ? p.eventColumn : p.tagsColumn) = v.get<int>();
    }
    const auto mapping = body.value("mapping", json::object());
    if (!mapping.is_object() || mapping.size() > 200) {
        issues.push_back({"mapping", "Une correspondance par champ est attendue."});
    } else {
        for (const auto& [fieldId, choice] : mapping.items()) {
            const auto path = "mapping." + fieldId;
            // The order matters: is_object must pass before value() is called, and a valid
            // "column" here makes the lookup by key below sound.
            if (!isFieldId(fieldId) || !choice.is_object() ||
                !columnOf(choice.value("column", json(nullptr)))) {
                issues.push_back({path, "Une colonne du fichier est attendue."});
                continue;
            }
            ColumnChoice c;
            c.column = choice["column"];
            const auto t = choice.value("transform", json(nullptr));
            if (t.is_object()) {
                const auto d = t.value("dateOrder", json(nullptr));
                const auto n = t.value("decimal", json(nullptr));
                // A column takes no "auto": leaving the key out or null keeps the choice unset.
                if (d.is_string() && oneOf(d, {"dmy", "mdy", "ymd"}))
                    c.dateOrder = d;
                else if (!d.is_null())
                    issues.push_back({path, "Ordre des dates inconnu."});
                if (n.is_string() && oneOf(n, {"comma", "point"}))
                    c.decimal = n;
                else if (!n.is_null())
                    issues.push_back({path, "Séparateur décimal inconnu."});
            } else if (!t.is_null()) {
                issues.push_back({path, "Une transformation est attendue."});
            }
            // Stored even when its transform raised an issue, with the refused part unset.
            p.mapping[fieldId] = c;
        }
    }
    const auto order = body.value("dateOrder", json("auto"));
    if (!order.is_string() || !oneOf(order, {"auto", "dmy", "mdy", "ymd"}))
        issues.push_back({"dateOrder", "Ordre des dates inconnu."});
    else
        p.dateOrder = order;
    const auto dec = body.value("decimal", json("auto"));
    if (!dec.is_string() || !oneOf(dec, {"auto", "comma", "point"}))
        issues.push_back({"decimal", "Séparateur décimal inconnu."});
    else
        p.decimal = dec;
    const auto tz = body.value("timeZone", json(nullptr));
    if (!tz.is_string())
        issues.push_back({"timeZone", "Le fuseau horaire manque."});
    else
        p.timeZone = tz;
    // Checked but not kept in the plan; planJson writes the same constant back.
    const auto status = body.value("status", json("draft"));
    if (status != "draft") issues.push_back({"status", "Un plan en brouillon est attendu."});
    return p;
}

// Unset choices are written as null, which readPlan accepts, so a stored plan can be read again.
json planJson(const ImportPlan& p) {
    json mapping = json::object();
    for (const auto& [id, c] : p.mapping) {
        json t = nullptr;
        if (c.dateOrder || c.decimal)
            t = {{"dateOrder", c.dateOrder ? json(*c.dateOrder) : json(nullptr)},
                 {"decimal", c.decimal ? json(*c.decimal) : json(nullptr)}};
        mapping[id] = {{"column", c.column}, {"transform", t}};
    }
    return {{"templateId", p.templateId},
            {"sheet", p.sheet},
            {"headerRow", p.headerRow},
            {"mapping", mapping},
            {"eventColumn", p.eventColumn ? json(*p.eventColumn) : json(nullptr)},
            {"tagsColumn", p.tagsColumn ? json(*p.tagsColumn) : json(nullptr)},
            {"dateOrder", p.dateOrder},
            {"decimal", p.decimal},
            {"timeZone", p.timeZone},
            {"status", "draft"}};
}

std::string columnLetter(int index) {
    std::string out;
    // Letters count from 1 with no zero digit, hence the n - 1. Index 25 gives "Z"; index 26
    // starts at n = 27, puts "A", goes on with n = 1 and puts another, giving "AA".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
    return out;
}

// Rows may be shorter than the widest one, so a missing column reads as empty text. The row index
// is not checked and must be below rows.size().
const std::string& TableView::cell(std::size_t row, int column) const {
    static const std::string empty;
    const auto& r = *rows[row];
    return column >= 0 && static_cast<std::size_t>(column) < r.size() ? r[column] : empty;
}

// The sheet must outlive the view and keep its rows unmoved, because the view holds pointers to
// them.
TableView viewOf(const Sheet& sheet, int headerRow) {
    TableView v;
    v.decimalComma = sheet.decimalComma;
    v.typedNumbers = sheet.typedNumbers;
    std::size_t width = 0;
    // The widest row sets the number of headers, so columns beyond a short header row still get a
    // name.
    for (const auto& r : sheet.rows) width = std::max(width, r.size());
    const auto header = headerRow > 0 && static_cast<std::size_t>(headerRow) <= sheet.rows.size()
                            ? &sheet.rows[headerRow - 1]
                            : nullptr;
    for (std::size_t c = 0; c < width; ++c) {
        std::string h = header && c < header->size() ? (*header)[c] : "";
        v.headers.push_back(h.empty() ? "Colonne " + std::to_string(c + 1) : h);
    }
    // With headerRow 3 the data starts at index 3, file row 4, and the lines above the header are
    // dropped. Rows without cells are skipped, yet the others keep their place in the file as
    // number.
    for (std::size_t i = headerRow > 0 ? headerRow : 0; i < sheet.rows.size(); ++i) {
        if (sheet.rows[i].empty()) continue;
        v.rows.push_back(&sheet.rows[i]);
        v.rowNumbers.push_back(static_cast<std::int64_t>(i) + 1);
    }
    return v;
}

int detectHeaderRow(const Sheet& sheet) {
    for (std::size_t i = 0; i < sheet.rows.size() && i < 10; ++i) {
        const auto& r = sheet.rows[i];
        int words = 0, filled = 0;
        for (const auto& c : r) {
            if (c.empty()) continue;
            ++filled;
            // Only whether the cell can be read matters, not its value, so both separators are
            // tried and the zone is arbitrary.
            const bool numeric = readNumber(c, Decimal::point) || readNumber(c, Decimal::comma) ||
                                 readDate(c, DateOrder::dmy, "UTC");
            if (!numeric) ++words;
        }
        // A lone title in row 1 has one filled cell and is passed over; "Date" and "PnL" in row 2
        // then return 2. "Date" beside "12" would return 0.
        if (filled >= 2 && words == filled) return static_cast<int>(i) + 1;
        if (filled >= 2) return 0;  // data before any header
    }
    return 0;
}

}  // namespace tavro::journal::import
