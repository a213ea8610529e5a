/*
 * Proposes which column feeds which template field by comparing folded headers with folded field
 * labels, then with fixed words for each role. The fields come from importTargets, and
 * suggestMapping gives each column out at most once, so the order of its passes decides who wins a
 * contested header. The result is only a proposal: suggestionJson writes its mapping and column
 * keys in the shape readPlan accepts.
 */
#include "journal/import/import_mapping.h"

#include <set>

#include "journal/import/value_reading.h"

namespace tavro::journal::import {

using nlohmann::json;

namespace {

// Header words that name a role, folded; a header matches when it equals one or holds it as a word.
const std::map<std::string, std::vector<std::string>>& roleWords() {
    // Write new words lower case and without accents: they are compared as they stand with headers
    // that went through foldWord, so an accented entry would not match.
    static const std::map<std::string, std::vector<std::string>> words{
        {"asset",
         {"actif", "asset", "symbol", "symbole", "instrument", "paire", "pair", "marche", "market",
          "ticker", "coin"}},
        {"side", {"sens", "side", "direction", "position", "long/short", "buy/sell"}},
        {"timeframe", {"unite de temps", "timeframe", "tf", "ut"}},
        {"opened_at",
         {"ouverture", "open time", "opened", "opened at", "entry time", "date d'ouverture",
          "date ouverture", "heure d'entree", "open date"}},
        {"closed_at",
         {"cloture", "close time", "closed", "closed at", "exit time", "date de cloture",
          "date cloture", "heure de sortie", "close date"}},
        {"entry_price",
         {"prix d'entree", "entree", "entry", "entry price", "open price", "prix entree",
          "prix d'ouverture"}},
        {"stop_price", {"stop", "stop loss", "sl", "stop price", "prix du stop"}},
        {"exit_price",
         {"prix de sortie", "sortie", "exit", "exit price", "close price", "prix sortie",
          "prix de cloture"}},
        {"size", {"taille", "size", "quantite", "qty", "quantity", "volume", "lots", "contrats"}},
        {"fees", {"frais", "fees", "fee", "commission", "commissions"}},
        {"funding", {"financement", "funding"}},
        {"risk_amount", {"montant risque", "risque", "risk", "risk amount"}},
        {"pnl",
         {"resultat", "pnl", "p&l", "profit", "gain", "realized pnl", "resultat en monnaie",
          "profit/loss"}},
        {"note", {"note", "notes", "commentaire", "commentaires", "comment", "remarque"}},
    };
    return words;
}

bool names(const std::string& header, const std::string& word) { return header == word; }

}  // namespace

// The pointers lead into version.fields, so the version must outlive the list and its fields must
// stay unmoved. Archived, computed, image and strategy fields are left out, and the template's
// order is kept.
std::vector<const TemplateField*> importTargets(const TemplateVersion& version) {
    std::vector<const TemplateField*> out;
    for (const auto& f : version.fields)
        if (!f.archived && f.type != "computed" && f.type != "image" && f.type != "strategy")
            out.push_back(&f);
    return out;
}

json targetsJson(const TemplateVersion& version) {
    json list = json::array();
    for (const auto* f : importTargets(version))
        list.push_back({{"fieldId", f->id},
                        {"label", f->label},
                        {"type", f->type},
                        {"role", f->role ? json(*f->role) : json(nullptr)}});
    return list;
}

Suggestion suggestMapping(const std::vector<std::string>& headers, const TemplateVersion& version) {
    Suggestion s;
    std::vector<std::string> folded;
    for (const auto& h : headers) folded.push_back(foldWord(h));
    // Shared by all passes through take, so one column cannot feed two targets.
    std::set<int> used;
    auto take = [&](auto&& matches) -> std::optional<int> {
        // The leftmost free match wins. With two columns headed "Stop", the first is taken and the
        // second stays free for a later target.
        for (int c = 0; c < static_cast<int>(folded.size()); ++c)
            if (!used.contains(c) && matches(folded[c])) return used.insert(c), c;
        return std::nullopt;
    };
    const auto targets = importTargets(version);
    // By label first (the user's own words), then by role.
    for (const auto* f : targets) {
        const auto label = foldWord(f->label);
        if (auto c = take([&](const std::string& h) { return names(h, label); }))
            s.mapping[f->id] = *c;
    }
    // Roles run after all labels, so a generic word cannot take a column that another field names
    // exactly. The contains test on roleWords also guards the at() below, which throws for a role
    // without words.
    for (const auto* f : targets) {
        if (s.mapping.contains(f->id) || !f->role || !roleWords().contains(*f->role)) continue;
        const auto& words = roleWords().at(*f->role);
        if (auto c = take([&](const std::string& h) {
                return std::any_of(words.begin(), words.end(),
                                   [&](const std::string& w) { return names(h, w); });
            }))
            s.mapping[f->id] = *c;
    }
    // Counts mapped fields only; the date and tags columns found below are not included.
    s.matched = static_cast<int>(s.mapping.size());
    // Runs after the fields, so a column headed "date" goes to a field labelled "Date" if there is
    // one, and eventColumn then needs another match or stays unset.
    if (auto c = take([](const std::string& h) {
            return h == "date" || h == "date et heure" || h == "datetime" || h == "time" ||
                   h == "eventms" || h == "jour";
        }))
        s.eventColumn = c;
    if (auto c = take([](const std::string& h) {
            return h == "etiquettes" || h == "tags" || h == "tag" || h == "labels";
        }))
        s.tagsColumn = c;
    return s;
}

json suggestionJson(const Suggestion& s, const std::string& templateId) {
    json mapping = json::object();
    // Each column is wrapped as {"column": c}, the form readPlan expects under "mapping"; the
    // extra "source" key is not one it knows.
    for (const auto& [id, c] : s.mapping) mapping[id] = {{"column", c}};
    return {{"templateId", templateId},
            {"mapping", mapping},
            {"eventColumn", s.eventColumn ? json(*s.eventColumn) : json(nullptr)},
            {"tagsColumn", s.tagsColumn ? json(*s.tagsColumn) : json(nullptr)},
            {"source", "code"}};
}

}  // namespace tavro::journal::import
