/*
 * Turns the rows of a table into draft journal entries by following an import plan, and reports
 * which rows are ready and why the others are not. checkPlan first refuses a plan that is wrong as
 * a whole by throwing, then treats each row alone, collecting its problems instead of stopping.
 * Category labels not yet known become new values in the caller's shape, so later rows and the
 * journal's own entry check find them. checkJson must therefore be given that same shape after the
 * check. Nothing here writes to the database.
 */
#include "journal/import/import_check.h"

#include <cctype>
#include <map>

#include "journal/import/import_mapping.h"
#include "journal/import/value_reading.h"
#include "journal/journal_catalogue.h"
#include "journal/journal_ids.h"
#include "journal/journal_records.h"
#include "journal/journal_zone.h"

namespace tavro::journal::import {

using nlohmann::json;

namespace {

// Compared with the result of foldWord, so each word must be spelled the way foldWord gives it or
// it will not match.
const std::vector<std::string> kLongWords{"long", "buy",  "achat",    "acheter", "l",
                                          "b",    "bull", "haussier", "achete"};
const std::vector<std::string> kShortWords{"short", "sell", "vente",    "vendre",
                                           "s",     "bear", "baissier", "vendu"};

// Cuts at commas, semicolons and bars, trims spaces and tabs, and drops what is left empty: "a, ;b
// |" is cut into "a", " ", "b " and "", and gives "a" and "b".
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ',' || c == ';' || c == '|') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece has no separator after it and must be added by hand.
    out.push_back(cur);
    std::vector<std::string> kept;
    for (auto& s : out) {
        const auto a = s.find_first_not_of(" \t");
        if (a == std::string::npos) continue;
        kept.push_back(s.substr(a, s.find_last_not_of(" \t") - a + 1));
    }
    return kept;
}

// "-3120.5", "1e-3": how a workbook writes a number cell.
bool isPlainNumber(const std::string& s) {
    // On an empty string s[0] is the final zero byte, so the text has no sign and fails at the
    // first digits call.
    std::size_t i = s[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const auto start = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        return i > start;
    };
    if (!digits()) return false;
    // The comma operator steps over the point, then asks for digits: "5.2" passes and "5." does
    // not.
    if (i < s.size() && s[i] == '.' && (++i, !digits())) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Anything left over refuses the text: "3120,5" stops at the comma and "1.2.3" at the second
    // point.
    return i == s.size();
}

// Any word other than the two known ones gives the fallback. Callers that pass a fixed choice use
// the point as fallback.
Decimal decimalOf(const std::string& choice, Decimal detected) {
    if (choice == "comma") return Decimal::comma;
    if (choice == "point") return Decimal::point;
    return detected;
}

DateOrder orderOf(const std::string& choice, DateOrder detected) {
    if (choice == "dmy") return DateOrder::dmy;
    if (choice == "mdy") return DateOrder::mdy;
    if (choice == "ymd") return DateOrder::ymd;
    return detected;
}

// Detection looks at no more than the first 200 filled cells, which bounds its cost on long
// tables; blanks do not count towards the limit.
std::vector<std::string> columnSamples(const TableView& t, int column, std::size_t max = 200) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < t.rows.size() && out.size() < max; ++r)
        if (const auto& c = t.cell(r, column); !c.empty()) out.push_back(c);
    return out;
}

}  // namespace

// The column goes out as a letter, as a spreadsheet shows it. Field and column are null when the
// problem belongs to the row as a whole.
json problemJson(const RowProblem& p) {
    return {{"row", p.row},
            {"fieldId", p.fieldId ? json(*p.fieldId) : json(nullptr)},
            {"column", p.column ? json(columnLetter(*p.column)) : json(nullptr)},
            {"message", p.message}};
}

json newValueJson(const NewValue& v) {
    return {{"categoryId", v.categoryId},
            {"valueId", v.valueId},
            {"label", v.label},
            {"color", v.color},
            {"rows", v.rows}};
}

// Throws a 422 for faults in the plan itself, while faults in a row are only recorded. The shape
// is changed on the way. Counts cover every row, but entries holds them all only with keepAll,
// otherwise the first keepFirst, and the list of problems stops at listProblems.
CheckResult checkPlan(const TableView& table, const ImportPlan& plan, JournalShape& shape,
                      bool keepAll, std::size_t keepFirst, std::size_t listProblems) {
    std::vector<http::Issue> issues;
    const auto* tpl = shape.templateById(plan.templateId);
    if (!tpl || !tpl->latest || tpl->archived) {
        throw http::HttpError(422, "Le plan d'import ne convient pas.",
                              {{"templateId", "Ce modèle n'est pas utilisable dans ton journal."}});
    }
    // A copy that lives as long as the whole check, because byId and the two role lookups below
    // hold pointers to fields for use in the row loop.
    const auto version = *tpl->latest;
    const int width = static_cast<int>(table.headers.size());
    const auto targets = importTargets(version);
    std::map<std::string, const TemplateField*> byId;
    for (const auto* f : targets) byId[f->id] = f;
    // The row loop relies on this test: it dereferences byId[fieldId] directly, which for an
    // unknown field would be a null pointer. Column bounds are settled here too, once for all
    // rows.
    for (const auto& [id, c] : plan.mapping) {
        if (!byId.contains(id))
            issues.push_back({"mapping." + id, "Ce champ ne reçoit pas de colonne."});
        else if (c.column >= width)
            issues.push_back({"mapping." + id, "Cette colonne n'est pas dans le fichier."});
    }
    if (plan.eventColumn && *plan.eventColumn >= width)
        issues.push_back({"eventColumn", "Cette colonne n'est pas dans le fichier."});
    if (plan.tagsColumn && *plan.tagsColumn >= width)
        issues.push_back({"tagsColumn", "Cette colonne n'est pas dans le fichier."});
    if (!Zone::find(plan.timeZone)) issues.push_back({"timeZone", "Fuseau horaire inconnu."});
    // All plan problems are raised together, before any row is read and before the shape is
    // touched.
    if (!issues.empty()) throw http::HttpError(422, "Le plan d'import ne convient pas.", issues);

    // The separators and date orders the code reads, column by column.
    std::map<int, Decimal> decimals;
    std::map<int, DateOrder> orders;
    // The field's own choice comes first, then the plan's, then detection. Detection runs once per
    // column and is remembered, so all rows of a column are read alike and two fields on one
    // column share the result.
    auto decimalFor = [&](int column, const ColumnChoice* c) {
        if (c && c->decimal) return decimalOf(*c->decimal, Decimal::point);
        if (plan.decimal != "auto") return decimalOf(plan.decimal, Decimal::point);
        if (!decimals.contains(column))
            decimals[column] = detectDecimal(columnSamples(table, column),
                                             table.decimalComma ? Decimal::comma : Decimal::point);
        return decimals[column];
    };
    // The same order of precedence as for decimals. The entry date column has no field choice of
    // its own and passes null.
    auto orderFor = [&](int column, const ColumnChoice* c) {
        if (c && c->dateOrder) return orderOf(*c->dateOrder, DateOrder::dmy);
        if (plan.dateOrder != "auto") return orderOf(plan.dateOrder, DateOrder::dmy);
        if (!orders.contains(column))
            orders[column] = detectDateOrder(columnSamples(table, column));
        return orders[column];
    };

    // New category values, one per folded label per category, made in `shape` as they appear.
    std::map<std::pair<std::string, std::string>, std::size_t> newIndex;
    CheckResult out;
    out.timeZone = plan.timeZone;
    // Colours are handed out in turn and start over: the seventh new value has index 6, and 6 % 6
    // is 0, so it is "sun" again.
    const auto palette =
        std::vector<std::string>{"sun", "orange", "ember", "cream", "sand", "faint"};
    // Both lookups answer no. The entries built below have no attachment and no strategy link, so
    // there is nothing to find.
    const auto owned = OwnedLookup{[](const std::string&) { return false; },
                                   [](const std::string&) { return false; }};
    // Either pointer is null when the template has no field with that role.
    const auto* opened = version.withRole("opened_at");
    const auto* closed = version.withRole("closed_at");

    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        CheckedRow row;
        row.row = table.rowNumbers[r];
        json values = json::object();
        // Writes into the current row through a reference, so it is made anew for each row.
        auto problem = [&](std::optional<std::string> fieldId, std::optional<int> column,
                           std::string message) {
            row.problems.push_back({row.row, std::move(fieldId), column, std::move(message)});
        };
        for (const auto& [fieldId, choice] : plan.mapping) {
            const auto& f = *byId[fieldId];
            const auto& text = table.cell(r, choice.column);
            // A blank cell means the field has no value, which is not a problem by itself.
            if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            const auto& t = f.type;
            if (t == "text" || t == "longtext") {
                values[fieldId] = text;
            } else if (t == "number" || t == "price" || t == "percent" || t == "rating") {
                // A number cell of a workbook is written with a point whatever the language. So
                // "1.234" from such a table is read as 1.234 even if the plan says comma, while
                // other text follows the column's separator.
                const auto v = readNumber(text, table.typedNumbers && isPlainNumber(text)
                                                    ? Decimal::point
                                                    : decimalFor(choice.column, &choice));
                if (!v)
                    problem(fieldId, choice.column, "« " + text + " » n'est pas un nombre.");
                else
                    values[fieldId] = t == "rating" && *v == std::floor(*v)
                                          ? json(static_cast<int>(*v))
                                          : json(*v);
            } else if (t == "datetime") {
                const auto v = readDate(text, orderFor(choice.column, &choice), plan.timeZone);
                if (!v)
                    problem(fieldId, choice.column, "« " + text + " » n'est pas une date lisible.");
                else
                    values[fieldId] = *v;
            } else if (t == "boolean") {
                const auto v = readYesNo(text);
                if (!v)
                    problem(fieldId, choice.column, "« " + text + " » n'est ni oui ni non.");
                else
                    values[fieldId] = *v;
            } else if (t == "choice" || t == "multichoice") {
                json picked = json::array();
                // A single choice takes the whole cell as one label, so "A, B" is one value there
                // and two in a multiple choice.
                const auto parts = t == "choice" ? std::vector<std::string>{text} : splitList(text);
                for (const auto& part : parts) {
                    const auto w = foldWord(part);
                    std::optional<std::string> id;
                    if (f.options) {
                        // Labels match after folding, but an option's id must match exactly. The
                        // loop does not stop at a match, so the last option that fits wins.
                        for (const auto& o : *f.options)
                            if (foldWord(o.label) == w || o.id == part) id = o.id;
                        // Trading words are tried only if no option matched, so a template's own
                        // labels come first. They lead to the fixed ids "long" and "short".
                        if (!id && f.role == std::optional<std::string>("side")) {
                            if (std::find(kLongWords.begin(), kLongWords.end(), w) !=
                                kLongWords.end())
                                id = "long";
                            if (std::find(kShortWords.begin(), kShortWords.end(), w) !=
                                kShortWords.end())
                                id = "short";
                        }
                        if (!id)
                            problem(fieldId, choice.column,
                                    "« " + part + " » n'est pas un choix de ce champ.");
                    } else if (f.categoryId) {
                        // The shape was passed in as non-const, so writing through this pointer is
                        // allowed even though the lookup returns a const one.
                        auto* category =
                            const_cast<JournalCategory*>(shape.category(*f.categoryId));
                        if (!category) {
                            problem(fieldId, choice.column,
                                    "La catégorie de ce champ n'existe plus.");
                            continue;
                        }
                        // A live value wins over an archived one with the same label. An archived
                        // value counts only if it was merged, and then gives the value it was
                        // merged into; archived without a merge, its label leads to a new value.
                        for (const auto& v : category->values)
                            if (!v.archived && foldWord(v.label) == w) id = v.id;
                        for (const auto& v : category->values)
                            if (!id && v.archived && v.mergedInto && foldWord(v.label) == w)
                                id = *v.mergedInto;
                        const auto key = std::make_pair(category->id, w);
                        if (!id) {
                            auto found = newIndex.find(key);
                            // The limit counts everything in the category, including archived
                            // values and those added by earlier rows of this check. At the limit
                            // the label becomes a problem of the row.
                            if (found == newIndex.end() &&
                                static_cast<int>(category->values.size()) >=
                                    Limits::maxCategoryValues) {
                                problem(fieldId, choice.column,
                                        "« " + part + " » serait une nouvelle valeur de « " +
                                            category->name + " », qui en a déjà " +
                                            std::to_string(Limits::maxCategoryValues) +
                                            ", le plus possible.");
                                continue;
                            }
                            if (found == newIndex.end()) {
                                // The first spelling met becomes the label. The row count starts
                                // at 0 and rises only for rows that prove ready.
                                NewValue nv{category->id, newJournalId("jv_"), part,
                                            palette[out.newValues.size() % palette.size()], 0};
                                // Added to the shape at once so that readEntryInput accepts the id
                                // and the next row with this label finds it in the search above.
                                category->values.push_back(
                                    {nv.valueId, nv.label, nv.color, false, std::nullopt});
                                found = newIndex.emplace(key, out.newValues.size()).first;
                                out.newValues.push_back(nv);
                            }
                            id = out.newValues[found->second].valueId;
                        }
                        // Asked even when the value was found in the category: if row 2 creates
                        // "Range", row 5 finds it there like any other, and only newIndex still
                        // tells that it is new.
                        if (newIndex.contains(key) &&
                            std::find(row.newValueFields.begin(), row.newValueFields.end(),
                                      fieldId) == row.newValueFields.end())
                            row.newValueFields.push_back(fieldId);
                    }
                    if (id) picked.push_back(*id);
                }
                // A single choice is stored as a bare id, a multiple one as an array. With nothing
                // picked, the field stays absent.
                if (!picked.empty()) values[fieldId] = t == "choice" ? picked[0] : picked;
            }
        }
        // The entry's date: its column, else the opening, else the closing.
        std::optional<std::int64_t> eventMs;
        // An unreadable date in this column is recorded as a problem, so the row is skipped even
        // if the opening or closing date could replace it.
        if (plan.eventColumn) {
            const auto& text = table.cell(r, *plan.eventColumn);
            if (!text.empty()) {
                eventMs = readDate(text, orderFor(*plan.eventColumn, nullptr), plan.timeZone);
                if (!eventMs)
                    problem(std::nullopt, *plan.eventColumn,
                            "« " + text + " » n'est pas une date lisible.");
            }
        }
        if (!eventMs && opened && values.contains(opened->id))
            eventMs = values[opened->id].get<std::int64_t>();
        if (!eventMs && closed && values.contains(closed->id))
            eventMs = values[closed->id].get<std::int64_t>();
        // Reported only when the row has no other problem, which often explains the missing date
        // already. It also ensures that a row without problems has a date, which the dereference
        // of eventMs below needs.
        if (!eventMs && row.problems.empty())
            problem(std::nullopt, plan.eventColumn,
                    "Pas de date pour cette entrée : choisis la colonne de sa date.");
        json tags = json::array();
        if (plan.tagsColumn)
            for (const auto& t : splitList(table.cell(r, *plan.tagsColumn))) {
                // Duplicates are compared after normalising, so two spellings that normalise alike
                // give one tag.
                const auto tag = normaliseTag(t);
                if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
                    tags.push_back(tag);
            }
        // Rows that read well still pass through the journal's own entry check, which knows rules
        // that this loop does not. Its refusal becomes problems of this row and the loop goes on.
        if (row.problems.empty()) {
            try {
                row.input = readEntryInput(json{{"templateId", version.templateId},
                                                {"templateVersion", version.version},
                                                {"eventMs", *eventMs},
                                                {"values", values},
                                                {"tags", tags},
                                                {"status", "draft"},
                                                {"attachments", json::array()},
                                                {"links", {{"strategy", nullptr}}}},
                                           shape, owned, nullptr);
                row.ready = true;
            } catch (const http::HttpError& e) {
                for (const auto& issue : e.issues()) {
                    std::optional<std::string> fieldId;
                    std::optional<int> column;
                    if (issue.path.rfind("values.", 0) == 0) {
                        // 7 is the length of "values.", so "values.abc" gives the field "abc". The
                        // column is filled in only if the plan maps that field.
                        fieldId = issue.path.substr(7);
                        if (plan.mapping.contains(*fieldId))
                            column = plan.mapping.at(*fieldId).column;
                    } else if (issue.path.rfind("tags", 0) == 0) {
                        column = plan.tagsColumn;
                    }
                    problem(fieldId, column, issue.message);
                }
                // An error that lists no issue still leaves its message, so a skipped row has at
                // least one reason.
                if (e.issues().empty()) problem(std::nullopt, std::nullopt, e.what());
            }
        }
        if (!row.ready) {
            // A skipped row adds no new value.
            row.newValueFields.clear();
            // Keeps what could be read, although the entry is not ready. The date 0 only fills the
            // gap, and checkJson sends null for such rows.
            row.input.values = values;
            row.input.eventMs = eventMs.value_or(0);
        }
        ++out.rows;
        if (row.ready) {
            ++out.ready;
            for (const auto& [fieldId, v] : row.input.values.items()) {
                // A single choice is wrapped in an array so both forms are counted by one loop.
                // Only ready rows get here, which is what the final removal relies on.
                const auto ids = v.is_array() ? v : json::array({v});
                for (const auto& id : ids)
                    for (auto& nv : out.newValues)
                        if (id.is_string() && nv.valueId == id.get<std::string>()) ++nv.rows;
            }
        } else {
            ++out.skipped;
        }
        // The count goes on after the list is full: with room for 2 and 5 problems found, the list
        // has 2 and the count says 5.
        out.problemCount += static_cast<std::int64_t>(row.problems.size());
        for (const auto& p : row.problems)
            if (out.problems.size() < listProblems) out.problems.push_back(p);
        // The row is moved away here, so this must stay its last use in the loop.
        if (keepAll || out.entries.size() < keepFirst) out.entries.push_back(std::move(row));
    }
    // Values no ready row carries are not made.
    std::erase_if(out.newValues, [](const NewValue& v) { return v.rows == 0; });
    return out;
}

// Needs the shape as checkPlan left it, or the ids of new values would have no label. It covers
// the entries kept, which can be fewer than the rows counted.
json checkJson(const CheckResult& r, const JournalShape& shape) {
    json entries = json::array();
    for (const auto& row : r.entries) {
        const auto* tpl = shape.templateById(row.input.templateId);
        json title = "";
        json computed = nullptr;
        json labels = json::object();
        // A skipped row has no complete input to derive from, so its title stays empty, its
        // computed part null and its labels an empty object.
        if (row.ready && tpl && tpl->latest) {
            const auto d =
                deriveEntry(*tpl->latest, shape, row.input.values, row.input.tags, std::nullopt);
            title = d.title;
            computed = computedJson(d.computed);
            labels = choiceLabels(*tpl->latest, shape, row.input.values);
        }
        json problems = json::array();
        for (const auto& p : row.problems) problems.push_back(problemJson(p));
        entries.push_back({{"row", row.row},
                           {"ready", row.ready},
                           {"eventMs", row.ready ? json(row.input.eventMs) : json(nullptr)},
                           {"title", title},
                           {"values", row.ready ? row.input.values : json::object()},
                           {"labels", labels},
                           {"newValues", row.newValueFields},
                           {"tags", row.ready ? json(row.input.tags) : json::array()},
                           {"computed", computed},
                           {"problems", problems}});
    }
    // These lists cover the whole table, so they can name rows that are not among the entries
    // above.
    json problems = json::array(), newValues = json::array();
    for (const auto& p : r.problems) problems.push_back(problemJson(p));
    for (const auto& v : r.newValues) newValues.push_back(newValueJson(v));
    return {{"rows", r.rows},         {"ready", r.ready},      {"skipped", r.skipped},
            {"entries", entries},     {"problems", problems},  {"problemCount", r.problemCount},
            {"newValues", newValues}, {"timeZone", r.timeZone}};
}

}  // namespace tavro::journal::import
