/*
 * Holds the journal's fixed lists (field types, roles, formulas, sources, colours, starter
 * templates) and answers questions about them. The tables at the top feed three uses: exact id
 * checks, lookups that turn an id into its French label, and one JSON object that hands the lists
 * out together with the limits. Because the checks and the JSON read the same tables, a new entry
 * reaches both at once; the starters are the exception, with their ids listed apart from their
 * content. Nothing here changes after initialisation, so the functions can be called in any order.
 */
#include "journal/journal_catalogue.h"

#include <algorithm>
#include <array>

namespace tavro::journal {
namespace {

using nlohmann::json;

// Both views point at string literals, which live as long as the program, so copying an entry is
// cheap and never dangles.
struct Labelled {
    std::string_view id, label;
};

// The size is written out and must follow the entries. One entry too many fails to compile; a size
// too large leaves a spare entry with an empty id, and isFieldType("") would then return true.
constexpr std::array<Labelled, 13> kFieldTypes{{
    {"text", "Texte court"},
    {"longtext", "Texte long"},
    {"number", "Nombre"},
    {"price", "Prix"},
    {"percent", "Pourcentage"},
    {"datetime", "Date et heure"},
    {"choice", "Choix unique"},
    {"multichoice", "Choix multiple"},
    {"boolean", "Oui / non"},
    {"rating", "Note de 1 à 5"},
    {"image", "Image"},
    {"strategy", "Lien vers une stratégie"},
    {"computed", "Champ calculé"},
}};

struct Role {
    std::string_view id, label;
    // Field types that may bear the role, spelled as in kFieldTypes. Nothing checks the spelling,
    // and a mistyped one would simply never match in roleFits.
    std::vector<std::string_view> types;
};

// Built on the first call and kept for the rest of the program, since the inner vectors allocate
// and cannot sit in a constexpr table like the others. Callers share this one list by reference.
const std::vector<Role>& roles() {
    static const std::vector<Role> list{
        {"asset", "Actif", {"text", "choice"}},
        {"side", "Sens (achat ou vente)", {"choice"}},
        {"timeframe", "Unité de temps", {"text", "choice"}},
        {"opened_at", "Ouverture", {"datetime"}},
        {"closed_at", "Clôture", {"datetime"}},
        {"entry_price", "Prix d'entrée", {"price", "number"}},
        {"stop_price", "Stop", {"price", "number"}},
        {"exit_price", "Prix de sortie", {"price", "number"}},
        {"size", "Taille", {"number"}},
        {"fees", "Frais", {"number"}},
        {"funding", "Financement", {"number"}},
        {"risk_amount", "Montant risqué", {"number"}},
        {"pnl", "Résultat en monnaie", {"number"}},
        {"note", "Note", {"text", "longtext"}},
        {"screenshot", "Capture", {"image"}},
        {"strategy", "Stratégie", {"strategy"}},
    };
    return list;
}

constexpr std::array<Labelled, 4> kFormulas{{
    {"r", "R (avant frais)"},
    {"r_net", "R net (après frais)"},
    {"result_pct", "Résultat en %"},
    {"duration", "Durée"},
}};

constexpr std::array<Labelled, 5> kSources{{
    {"manual", "saisie manuelle"},
    {"quick", "saisie rapide"},
    {"file_import", "import de fichier"},
    {"tavro_auto", "automatique · Tavro"},
    {"exchange_import", "import exchange"},
}};

constexpr std::array<std::string_view, 6> kColors{"sun", "orange", "ember", "cream", "sand", "faint"};
// Must be kept in step by hand with the ids in starters(): isStarter reads only this list, while
// catalogueJson reads only the other.
constexpr std::array<std::string_view, 3> kStarterIds{"trade", "weekly_review", "idea"};

// A template because the tables are arrays of different sizes and a vector of Role; an element
// only needs an id. The comparison is exact, so "Text" does not match "text".
template <class List>
bool hasId(const List& list, std::string_view v) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == v; });
}

}  // namespace

bool isFieldType(std::string_view v) { return hasId(kFieldTypes, v); }
bool isRole(std::string_view v) { return hasId(roles(), v); }
bool isFormula(std::string_view v) { return hasId(kFormulas, v); }
bool isSource(std::string_view v) { return hasId(kSources, v); }
bool isColor(std::string_view v) { return std::find(kColors.begin(), kColors.end(), v) != kColors.end(); }
bool isStarter(std::string_view v) {
    return std::find(kStarterIds.begin(), kStarterIds.end(), v) != kStarterIds.end();
}

// Finds the role first, then looks for the type in that role's own list: "entry_price" accepts
// "number", but "size" refuses "price".
bool roleFits(std::string_view role, std::string_view type) {
    for (const auto& r : roles())
        if (r.id == role) return std::find(r.types.begin(), r.types.end(), type) != r.types.end();
    // An unknown role fits no type, so callers need not check isRole first.
    return false;
}

std::string sourceLabel(std::string_view source) {
    for (const auto& s : kSources)
        if (s.id == source) return std::string(s.label);
    // An unknown id comes back as its own label: "quick" gives "saisie rapide", while an id absent
    // from the table is returned unchanged.
    return std::string(source);
}

std::string fieldTypeLabel(std::string_view type) {
    for (const auto& t : kFieldTypes)
        if (t.id == type) return std::string(t.label);
    return std::string(type);
}

// Entries are filled by position: label, type, role, formula, help, category, options, card. A
// member inserted midway in StarterField would shift every value after it. Here each computed
// field has a formula and no role, each role given passes roleFits, and no role appears twice in a
// starter. "trade" marks six fields as card, which is exactly Limits::maxCardFields, so another
// one there means dropping one.
const std::vector<Starter>& starters() {
    static const std::vector<Starter> list{
        {"trade",
         "Trade",
         "Un trade pris : l'actif, le sens, les prix, le risque et ce que tu en retiens. Le R, "
         "le résultat et la durée sont calculés par le code.",
         {
             {"Actif", "text", "asset", {}, {}, {}, {}, true},
             {"Sens", "choice", "side", {}, {}, {}, {{"long", "Achat"}, {"short", "Vente"}}, true},
             {"Ouverture", "datetime", "opened_at", {}, {}, {}, {}, false},
             {"Clôture", "datetime", "closed_at", {}, {}, {}, {}, false},
             {"Prix d'entrée", "price", "entry_price", {}, {}, {}, {}, false},
             {"Stop", "price", "stop_price", {}, "Le prix où ton idée était fausse.", {}, {}, false},
             {"Prix de sortie", "price", "exit_price", {}, {}, {}, {}, false},
             {"Taille", "number", "size", {}, {}, {}, {}, false},
             {"Frais", "number", "fees", {}, {}, {}, {}, false},
             {"Financement", "number", "funding", {}, "Payé : positif ; reçu : négatif.", {}, {}, false},
             {"Setup", "choice", {}, {}, {}, "Setups", {}, true},
             {"Émotion", "choice", {}, {}, {}, "Émotions", {}, false},
             {"Stratégie", "strategy", "strategy", {}, {}, {}, {}, false},
             {"R", "computed", {}, "r", {}, {}, {}, true},
             {"R net", "computed", {}, "r_net", {}, {}, {}, false},
             {"Résultat", "computed", {}, "result_pct", {}, {}, {}, false},
             {"Durée", "computed", {}, "duration", {}, {}, {}, false},
             {"Capture", "image", "screenshot", {}, {}, {}, {}, true},
             {"Notes", "longtext", "note", {}, {}, {}, {}, true},
         }},
        {"weekly_review",
         "Revue de la semaine",
         "Chaque semaine : ce qui a marché, ce qui n'a pas marché, la règle que tu gardes.",
         {
             {"Ce qui a marché", "longtext", {}, {}, {}, {}, {}, true},
             {"Ce qui n'a pas marché", "longtext", {}, {}, {}, {}, {}, true},
             {"Respect du plan", "rating", {}, {}, "1 : pas du tout ; 5 : à la lettre.", {}, {}, true},
             {"Leçon de la semaine", "longtext", "note", {}, {}, {}, {}, false},
         }},
        {"idea",
         "Idée",
         "Une idée de trade ou d'étude, à garder sous la main avant qu'elle ne file.",
         {
             {"Actif", "text", "asset", {}, {}, {}, {}, true},
             {"L'idée", "longtext", "note", {}, {}, {}, {}, true},
             {"Déclencheur", "text", {}, {}, "Ce qui te ferait agir.", {}, {}, false},
             {"Capture", "image", "screenshot", {}, {}, {}, {}, true},
         }},
    };
    return list;
}

json catalogueJson() {
    json out;
    out["limits"] = {{"maxTemplates", Limits::maxTemplates},
                     {"maxCategories", Limits::maxCategories},
                     {"maxSavedViews", Limits::maxSavedViews},
                     {"maxFields", Limits::maxFields},
                     {"maxCardFields", Limits::maxCardFields},
                     {"maxOptions", Limits::maxOptions},
                     {"maxCategoryValues", Limits::maxCategoryValues},
                     {"maxTextChars", Limits::maxTextChars},
                     {"maxLongtextChars", Limits::maxLongtextChars},
                     {"maxMultichoice", Limits::maxMultichoice},
                     {"maxImages", Limits::maxImages},
                     {"maxAttachments", Limits::maxAttachments},
                     {"maxTags", Limits::maxTags},
                     {"maxTagChars", Limits::maxTagChars},
                     {"maxSearchChars", Limits::maxSearchChars},
                     {"maxQueryLimit", Limits::maxQueryLimit},
                     {"trashDays", Limits::trashDays},
                     {"maxCaptureBytes", Limits::maxCaptureBytes},
                     {"maxCaptureSide", Limits::maxCaptureSide}};
    // Writes an explicit null for an absent value, so the key is present on every field and
    // readers need not test for it.
    auto orNull = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
    json list = json::array();
    for (const auto& s : starters()) {
        // Starting from an array keeps an empty list as [] instead of null. Fields keep their
        // declared order; their options and card flag are not sent.
        json fields = json::array();
        for (const auto& f : s.fields)
            fields.push_back({{"label", f.label},
                              {"type", f.type},
                              {"role", orNull(f.role)},
                              {"formula", orNull(f.formula)},
                              {"help", orNull(f.help)},
                              {"category", orNull(f.category)}});
        list.push_back(
            {{"id", s.id}, {"name", s.name}, {"description", s.description}, {"fields", fields}});
    }
    out["starters"] = list;
    out["fieldTypes"] = json::array();
    for (const auto& t : kFieldTypes) out["fieldTypes"].push_back({{"id", t.id}, {"label", t.label}});
    out["roles"] = json::array();
    // Types go out as an array of ids, letting a reader apply the same rule as roleFits.
    for (const auto& r : roles()) out["roles"].push_back({{"id", r.id}, {"label", r.label}, {"types", r.types}});
    out["formulas"] = json::array();
    for (const auto& f : kFormulas) out["formulas"].push_back({{"id", f.id}, {"label", f.label}});
    out["sources"] = json::array();
    for (const auto& s : kSources) out["sources"].push_back({{"id", s.id}, {"label", s.label}});
    // Colours have no label, so they go out as plain strings rather than id and label objects.
    out["colors"] = kColors;
    out["lowSampleThreshold"] = kLowSampleThreshold;
    return out;
}

}  // namespace tavro::journal
