/*
 * Turns the JSON of a query into ViewSpec, Filters and Sort, checking each part while reading it.
 * A reader that meets a bad part appends a path and a French message to the caller's `issues`,
 * then goes on with what it can still read, so one pass can report several problems. Bad parts are
 * dropped or left at their defaults, which means a result may be used only if `issues` stayed
 * empty. Filters and sort are also checked against the JournalShape, which supplies the type of
 * each field named; that type decides the operators and values a condition may have.
 */
#include "journal/journal_query_spec.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "journal/journal_catalogue.h"
#include "journal/journal_entry_input.h"
#include "rules/utf8.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// Judges the value and not how it was written: 3 and 3.0 pass, 3.5 and the string "3" do not. The
// bound of 9e15 lies just under 2^53 (about 9.007e15), so every accepted number is held exactly by
// a double and fits an int64.
bool isWhole(const json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15;
}

std::optional<std::int64_t> optMs(const json& f, const char* key, const std::string& path,
                                  std::vector<http::Issue>& issues) {
    const auto found = f.find(key);
    // An absent key and an explicit null both mean no bound, without an issue. A nullopt can
    // therefore also come from a bad value, and only `issues` tells the two apart.
    if (found == f.end() || found->is_null()) return std::nullopt;
    if (!isWhole(*found)) {
        issues.push_back({path + "." + key, "Une date est attendue."});
        return std::nullopt;
    }
    return found->get<std::int64_t>();
}

std::optional<double> optNumber(const json& f, const char* key, const std::string& path,
                                std::vector<http::Issue>& issues) {
    const auto found = f.find(key);
    if (found == f.end() || found->is_null()) return std::nullopt;
    // Fractions are fine here, unlike in optMs. The type test must come first, because
    // get<double>() throws on a string.
    if (!found->is_number() || !std::isfinite(found->get<double>())) {
        issues.push_back({path + "." + key, "Un nombre est attendu."});
        return std::nullopt;
    }
    return found->get<double>();
}

std::vector<std::string> strings(const json& f, const char* key, const std::string& path,
                                 std::vector<http::Issue>& issues) {
    std::vector<std::string> out;
    const auto found = f.find(key);
    // Only an absent key gives a silent empty list. An explicit null is not an array, so it is
    // reported, unlike in optMs and optNumber.
    if (found == f.end()) return out;
    if (!found->is_array()) {
        issues.push_back({path + "." + key, "Une liste est attendue."});
        return out;
    }
    if (found->size() > 100) {
        issues.push_back({path + "." + key, "100 éléments au plus."});
        return out;
    }
    for (const auto& e : *found) {
        if (!e.is_string()) {
            issues.push_back({path + "." + key, "Une liste de textes est attendue."});
            // One element of the wrong type discards the whole list, including the texts already
            // copied, and the loop stops, so a list adds one issue at most.
            return {};
        }
        out.push_back(e.get<std::string>());
    }
    return out;
}

// A condition's value, given the field's type and operator; an issue message when it does not fit.
std::optional<std::string> conditionValueIssue(const std::string& type, const std::string& op,
                                               const json& v) {
    // Tested before the types, since these two operators apply whatever the type and take no
    // value. A number field with `empty` and null passes here; further down, null would be refused
    // as not a number.
    if (op == "empty" || op == "not_empty")
        return v.is_null() ? std::nullopt : std::optional<std::string>("Aucune valeur n'est attendue.");
    if (type == "text" || type == "longtext") {
        // Text made only of spaces, tabs or line breaks counts as missing, so it is refused just
        // like an empty string.
        if (!v.is_string() || v.get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos)
            return "Un texte est attendu.";
        if (rules::codePoints(v.get<std::string>()) > 200) return "200 caractères au plus.";
        return std::nullopt;
    }
    if (type == "boolean") return v.is_boolean() ? std::nullopt : std::optional<std::string>("Oui ou non est attendu.");
    // For a choice the shape of the value depends on the operator: `in` takes a list of 1 to 100
    // texts, while `neq` falls through to the next test and takes a single text.
    if (type == "choice" && op == "in") {
        if (!v.is_array() || v.empty() || v.size() > 100 ||
            !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_string(); }))
            return "Choisis au moins une valeur.";
        return std::nullopt;
    }
    if (type == "choice" || type == "multichoice")
        return v.is_string() ? std::nullopt : std::optional<std::string>("Un choix est attendu.");
    if (type == "datetime") return isWhole(v) ? std::nullopt : std::optional<std::string>("Une date est attendue.");
    // What remains is number, price, percent, rating and computed. Image and strategy never get
    // this far, because operatorFits allows them only `empty` and `not_empty`; the caller must
    // therefore check the operator before the value.
    if (!v.is_number() || !std::isfinite(v.get<double>())) return "Un nombre est attendu.";
    return std::nullopt;
}

}  // namespace

bool operatorFits(const std::string& type, const std::string& op) {
    // Built once, on the first call. A new field type needs a row here, or every condition on it
    // is refused, and conditionValueIssue must know its value, or it will ask for a number.
    static const std::map<std::string, std::vector<std::string>> table{
        {"text", {"contains", "eq", "neq", "empty", "not_empty"}},
        {"longtext", {"contains", "eq", "neq", "empty", "not_empty"}},
        {"number", {"gte", "lte", "gt", "lt", "eq", "neq", "empty", "not_empty"}},
        {"price", {"gte", "lte", "gt", "lt", "eq", "neq", "empty", "not_empty"}},
        {"percent", {"gte", "lte", "gt", "lt", "eq", "neq", "empty", "not_empty"}},
        {"rating", {"gte", "lte", "gt", "lt", "eq", "neq", "empty", "not_empty"}},
        {"computed", {"gte", "lte", "gt", "lt", "eq", "neq", "empty", "not_empty"}},
        {"datetime", {"gte", "lt", "empty", "not_empty"}},
        {"choice", {"in", "neq", "empty", "not_empty"}},
        {"multichoice", {"contains", "empty", "not_empty"}},
        {"boolean", {"eq", "empty", "not_empty"}},
        {"image", {"not_empty", "empty"}},
        {"strategy", {"not_empty", "empty"}},
    };
    const auto found = table.find(type);
    // A type without a row gives false, so an unknown type is refused and does not throw.
    return found != table.end() &&
           std::find(found->second.begin(), found->second.end(), op) != found->second.end();
}

ViewSpec readViewSpec(const json& v, std::vector<http::Issue>& issues, const std::string& path) {
    ViewSpec out;
    // value() throws on anything but an object, so this test has to precede the lookups below.
    if (!v.is_object()) {
        issues.push_back({path, "La vue est attendue."});
        return out;
    }
    const auto kind = v.value("kind", json(nullptr));
    static const std::set<std::string> kinds{"chronological", "calendar", "category", "table"};
    if (!kind.is_string() || !kinds.contains(kind.get<std::string>())) {
        issues.push_back({path + ".kind", "Type de vue inconnu."});
        // Without a known kind the other keys cannot be judged, so reading ends and the caller
        // gets the default chronological view along with the issue.
        return out;
    }
    out.kind = kind.get<std::string>();
    const auto cat = v.value("categoryId", json(nullptr));
    const auto tpl = v.value("templateId", json(nullptr));
    const auto cal = v.value("calendar", json(nullptr));
    if (!cat.is_null() && !cat.is_string()) issues.push_back({path + ".categoryId", "Un identifiant est attendu."});
    if (!tpl.is_null() && !tpl.is_string()) issues.push_back({path + ".templateId", "Un identifiant est attendu."});
    if (cat.is_string()) out.categoryId = cat.get<std::string>();
    if (tpl.is_string()) out.templateId = tpl.get<std::string>();
    // The calendar is checked and kept whatever the kind, so a broken one is reported even with a
    // table view.
    if (!cal.is_null()) {
        // A calendar that is not an object reads as a null mode and is reported under
        // `.calendar.mode`.
        const auto mode = cal.is_object() ? cal.value("mode", json(nullptr)) : json(nullptr);
        const auto anchor = cal.is_object() ? cal.value("anchorMs", json(nullptr)) : json(nullptr);
        if (!mode.is_string() || (mode != "month" && mode != "week"))
            issues.push_back({path + ".calendar.mode", "Mode de calendrier inconnu."});
        else if (!isWhole(anchor))
            issues.push_back({path + ".calendar.anchorMs", "Une date est attendue."});
        else {
            // Mode and anchor are set together or not at all. An anchorMs of 0 is both the default
            // and a valid instant, so calendarMode is what tells whether a calendar was read.
            out.calendarMode = mode.get<std::string>();
            out.anchorMs = anchor.get<std::int64_t>();
        }
    }
    // A calendar object with a bad mode or date has already been reported above; leaving objects
    // out here avoids a second issue for the same mistake.
    if (out.kind == "calendar" && !out.calendarMode && !cal.is_object())
        issues.push_back({path + ".calendar", "Le calendrier a besoin d'un mode et d'une date."});
    if (out.kind == "category" && !out.categoryId)
        issues.push_back({path + ".categoryId", "Choisis une catégorie."});
    if (out.kind == "table" && !out.templateId)
        issues.push_back({path + ".templateId", "Choisis un modèle."});
    return out;
}

Filters readFilters(const json& f, const JournalShape& shape, std::vector<http::Issue>& issues,
                    const std::string& path) {
    Filters out;
    if (!f.is_object()) {
        issues.push_back({path, "Les filtres sont attendus."});
        return out;
    }
    static const std::set<std::string> keys{"fromMs",  "toMs",  "templateIds", "statuses",
                                            "sources", "tags",  "categories",  "result",
                                            "rMin",    "rMax",  "strategies",  "text",
                                            "fields"};
    // A misspelt key would otherwise be ignored and the query would quietly match more entries
    // than the client asked for. Reading goes on after the issue.
    for (const auto& [k, v] : f.items())
        if (!keys.contains(k)) issues.push_back({path + "." + k, "Clé inconnue : « " + k + " »."});
    out.fromMs = optMs(f, "fromMs", path, issues);
    out.toMs = optMs(f, "toMs", path, issues);
    out.templateIds = strings(f, "templateIds", path, issues);
    // Left out, `statuses` keeps its default of draft and saved. Once sent it replaces that
    // default, so an empty list would leave no status to match and is reported.
    if (f.contains("statuses")) {
        out.statuses = strings(f, "statuses", path, issues);
        for (const auto& s : out.statuses)
            if (s != "draft" && s != "saved") {
                issues.push_back({path + ".statuses", "Les statuts filtrés sont « draft » et « saved »."});
                break;
            }
        if (out.statuses.empty()) issues.push_back({path + ".statuses", "Garde au moins un statut."});
    }
    out.sources = strings(f, "sources", path, issues);
    for (const auto& s : out.sources)
        if (!isSource(s)) {
            issues.push_back({path + ".sources", "Source d'entrée inconnue."});
            // One issue covers the whole list, however many sources are unknown.
            break;
        }
    for (auto tag : strings(f, "tags", path, issues)) {
        tag = normaliseTag(tag);
        // Tags are kept in folded case, so whatever they are compared with must be folded by the
        // same function. One that normalises to nothing is dropped without an issue.
        if (!tag.empty()) out.tags.push_back(foldCase(tag));
    }
    if (const auto cats = f.find("categories"); cats != f.end()) {
        if (!cats->is_array()) issues.push_back({path + ".categories", "Une liste est attendue."});
        else
            for (std::size_t i = 0; i < cats->size(); ++i) {
                const auto& c = (*cats)[i];
                const auto p = path + ".categories." + std::to_string(i);
                if (!c.is_object() || !c.value("categoryId", json(nullptr)).is_string() ||
                    !c.value("valueIds", json(nullptr)).is_array()) {
                    issues.push_back({p, "Une catégorie et ses valeurs sont attendues."});
                    continue;
                }
                CategoryFilter cf{c["categoryId"].get<std::string>(), {}};
                for (const auto& v : c["valueIds"]) {
                    // Null is a real choice here, kept as nullopt beside the identifiers: [null,
                    // "a"] gives two entries, the first for entries without a value.
                    if (v.is_null())
                        cf.valueIds.push_back(std::nullopt);
                    else if (v.is_string())
                        cf.valueIds.push_back(v.get<std::string>());
                    else
                        issues.push_back({p + ".valueIds", "Des identifiants de valeur sont attendus."});
                }
                if (cf.valueIds.empty()) issues.push_back({p + ".valueIds", "Choisis au moins une valeur."});
                // Added even when some of its values were refused; the issue already recorded is
                // what marks the filter as unusable.
                out.categories.push_back(std::move(cf));
            }
    }
    if (const auto r = f.value("result", json(nullptr)); !r.is_null()) {
        static const std::set<std::string> results{"win", "loss", "breakeven", "no_r"};
        if (!r.is_string() || !results.contains(r.get<std::string>()))
            issues.push_back({path + ".result", "Filtre de résultat inconnu."});
        else
            out.result = r.get<std::string>();
    }
    out.rMin = optNumber(f, "rMin", path, issues);
    out.rMax = optNumber(f, "rMax", path, issues);
    if (const auto s = f.find("strategies"); s != f.end()) {
        if (!s->is_array() || s->size() > 100) issues.push_back({path + ".strategies", "Une liste est attendue."});
        else
            for (std::size_t i = 0; i < s->size(); ++i) {
                const auto& e = (*s)[i];
                const auto version = e.is_object() ? e.value("version", json(nullptr)) : json(nullptr);
                // The order protects the lookups: value() runs only once `e` is known to be an
                // object. A version may be absent or null, which leaves it unset; otherwise it
                // must be whole and at least 1, so 0 and 1.5 are refused and 2 is kept.
                if (!e.is_object() || !e.value("strategyId", json(nullptr)).is_string() ||
                    (!version.is_null() && (!isWhole(version) || version.get<double>() < 1))) {
                    issues.push_back({path + ".strategies." + std::to_string(i), "Une stratégie est attendue."});
                    continue;
                }
                out.strategies.push_back({e["strategyId"].get<std::string>(),
                                          version.is_null() ? std::nullopt : std::optional<int>(version.get<int>())});
            }
    }
    // The default applies only when the key is absent. An explicit null is not a string and gets
    // an issue, whereas `result` accepts null as no filter.
    if (const auto t = f.value("text", json("")); !t.is_string())
        issues.push_back({path + ".text", "Un texte est attendu."});
    else if (rules::codePoints(t.get<std::string>()) > static_cast<std::size_t>(Limits::maxSearchChars))
        issues.push_back({path + ".text", "200 caractères au plus."});
    else
        out.text = t.get<std::string>();
    if (const auto fields = f.find("fields"); fields != f.end()) {
        if (!fields->is_array() || fields->size() > 50) issues.push_back({path + ".fields", "Une liste est attendue."});
        else
            for (std::size_t i = 0; i < fields->size(); ++i) {
                const auto& c = (*fields)[i];
                const auto p = path + ".fields." + std::to_string(i);
                if (!c.is_object() || !c.value("fieldId", json(nullptr)).is_string() ||
                    !c.value("op", json(nullptr)).is_string()) {
                    issues.push_back({p, "Un champ et un opérateur sont attendus."});
                    continue;
                }
                // The type starts empty and is filled in below from the user's own templates,
                // never from what the client sent.
                FieldCondition fc{c["fieldId"].get<std::string>(), c["op"].get<std::string>(),
                                  c.value("value", json(nullptr)), ""};
                if (!isFieldId(fc.fieldId)) {
                    issues.push_back({p + ".fieldId", "Identifiant de champ mal formé."});
                    continue;
                }
                const auto* field = shape.anyField(fc.fieldId);
                if (!field) {
                    issues.push_back({p + ".fieldId", "Ce champ n'existe dans aucun de tes modèles."});
                    continue;
                }
                fc.type = field->type;
                // Operator first, then value: on a number field, `contains` fails here under
                // `.op`, `gte` with "3" fails next under `.value`, and `gte` with 3 is kept. A
                // refused condition is skipped and the following ones are still read.
                if (!operatorFits(fc.type, fc.op)) {
                    issues.push_back({p + ".op", "Cet opérateur ne s'applique pas à ce type de champ."});
                    continue;
                }
                if (const auto bad = conditionValueIssue(fc.type, fc.op, fc.value)) {
                    issues.push_back({p + ".value", *bad});
                    continue;
                }
                out.fields.push_back(std::move(fc));
            }
    }
    return out;
}

Sort readSort(const json& s, const JournalShape& shape, std::vector<http::Issue>& issues,
              const std::string& path) {
    Sort out;
    if (!s.is_object() || !s.value("key", json(nullptr)).is_string() ||
        !s.value("dir", json(nullptr)).is_string()) {
        issues.push_back({path, "Une clé et un sens de tri sont attendus."});
        return out;
    }
    const auto key = s["key"].get<std::string>();
    const auto dir = s["dir"].get<std::string>();
    if (dir != "asc" && dir != "desc") issues.push_back({path + ".dir", "Sens de tri inconnu."});
    // Anything but "asc" sorts descending, so an unknown direction leaves the default in place
    // beside its issue.
    out.descending = dir != "asc";
    if (key == "event" || key == "r" || key == "created" || key == "updated") {
        out.key = key;
    } else if (key.starts_with("field:") && isFieldId(std::string_view(key).substr(6))) {
        out.key = "field";
        out.fieldId = key.substr(6);
        if (!shape.anyField(out.fieldId))
            issues.push_back({path + ".key", "Ce champ n'existe dans aucun de tes modèles."});
    } else {
        issues.push_back({path + ".key", "Clé de tri inconnue."});
    }
    return out;
}

}  // namespace tavro::journal
