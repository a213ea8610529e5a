/*
 * Checks a journal entry sent as JSON against its template version, then derives what goes with
 * it. readEntryInput gathers issues over the whole body, passing field values through readValue,
 * and throws them as one 422; past that throw, the EntryInput leaves out fields without a value.
 * deriveEntry expects values of that checked form and builds the figures, index rows, title and
 * search text, while choiceLabels turns choice ids into labels. foldCase serves both tag
 * comparison and search text, so the two ignore case alike.
 */
#include "journal/journal_entry_input.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "http/error.h"
#include "journal/journal_catalogue.h"
#include "journal/journal_figures.h"
#include "rules/utf8.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The first `n` code points of well-formed UTF-8.
std::string firstCodePoints(const std::string& s, std::size_t n) {
    // Each turn steps over a lead byte and then its continuation bytes, those of the form
    // 10xxxxxx, so a character is not cut in half. With n = 1, "éa" (C3 A9 61) stops at byte 2 and
    // gives "é".
    std::size_t i = 0;
    for (std::size_t count = 0; i < s.size() && count < n; ++count) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

// The bound lies just under 2^53 (about 9.007e15), so a double holds such whole numbers exactly
// and they fit in int64. 5.0 passes as well as 5, while 5.5 does not. Versions and ratings use
// this test too.
bool isWholeMs(const json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15;
}

// Archived category values are accepted, so an entry that already holds one can be saved again. A
// field whose category is not found knows no choice.
bool choiceKnown(const TemplateField& f, const JournalShape& shape, const std::string& id) {
    if (f.categoryId) {
        const auto* c = shape.category(*f.categoryId);
        return c && std::any_of(c->values.begin(), c->values.end(),
                                [&](const CategoryValue& v) { return v.id == id; });
    }
    return f.options && std::any_of(f.options->begin(), f.options->end(),
                                    [&](const FieldOption& o) { return o.id == id; });
}

// Falls back to the id itself when no label is found, so titles, search text and label lists still
// get a string.
std::string choiceLabel(const TemplateField& f, const JournalShape& shape, const std::string& id) {
    if (f.categoryId) {
        if (const auto* c = shape.category(*f.categoryId))
            for (const auto& v : c->values)
                if (v.id == id) return v.label;
    } else if (f.options) {
        for (const auto& o : *f.options)
            if (o.id == id) return o.label;
    }
    return id;
}

// One field's value, or an issue message; `out` gets the kept value (null: no value).
std::optional<std::string> readValue(const TemplateField& f, const json& v, const JournalShape& shape,
                                     const OwnedLookup& owned, json& out) {
    // Null in out means that the field has no value, which is not an error here: the caller leaves
    // the field out and tests the required ones afterwards.
    out = nullptr;
    if (v.is_null()) return std::nullopt;
    const auto& t = f.type;
    if (t == "text" || t == "longtext") {
        if (!v.is_string()) return "Un texte est attendu.";
        const auto text = trimmed(v.get<std::string>());
        // Length counts code points after trimming, so accents cost nothing extra. Text made of
        // blanks leaves out null and counts as missing.
        const auto max = t == "text" ? Limits::maxTextChars : Limits::maxLongtextChars;
        if (rules::codePoints(text) > static_cast<std::size_t>(max))
            return std::to_string(max) + " caractères au plus.";
        if (t == "text" && text.find('\n') != std::string::npos) return "Une seule ligne.";
        if (!text.empty()) out = text;
        return std::nullopt;
    }
    if (t == "number" || t == "price" || t == "percent") {
        if (!v.is_number() || !std::isfinite(v.get<double>())) return "Un nombre est attendu.";
        out = v;
        return std::nullopt;
    }
    if (t == "datetime") {
        if (!isWholeMs(v)) return "Une date est attendue.";
        out = v.get<std::int64_t>();
        return std::nullopt;
    }
    if (t == "rating") {
        // 4.0 is kept as the integer 4; 4.5 fails the whole-number test, and 0 or 6 the range.
        if (!isWholeMs(v) || v.get<double>() < 1 || v.get<double>() > 5)
            return "Une note de 1 à 5 est attendue.";
        out = v.get<int>();
        return std::nullopt;
    }
    if (t == "boolean") {
        if (!v.is_boolean()) return "Oui ou non est attendu.";
        out = v;
        return std::nullopt;
    }
    if (t == "choice") {
        if (!v.is_string()) return "Un choix est attendu.";
        if (!choiceKnown(f, shape, v.get<std::string>())) return "Ce choix n'existe pas.";
        out = v;
        return std::nullopt;
    }
    if (t == "multichoice" || t == "image") {
        if (!v.is_array()) return "Une liste est attendue.";
        const auto max = t == "image" ? Limits::maxImages : Limits::maxMultichoice;
        if (v.size() > static_cast<std::size_t>(max)) return std::to_string(max) + " au plus.";
        // A repeated id is refused here, unlike tags, where readEntryInput drops repeats. An empty
        // list leaves out null, so it cannot satisfy a required field.
        std::set<std::string> seen;
        for (const auto& e : v) {
            if (!e.is_string()) return "Une liste d'identifiants est attendue.";
            const auto id = e.get<std::string>();
            if (!seen.insert(id).second) return "Un même élément deux fois.";
            if (t == "multichoice" && !choiceKnown(f, shape, id)) return "Ce choix n'existe pas.";
            if (t == "image" && !owned.attachment(id)) return "Cette capture est introuvable.";
        }
        if (!v.empty()) out = v;
        return std::nullopt;
    }
    if (t == "strategy") {
        if (!v.is_object() || !v.contains("strategyId") || !v["strategyId"].is_string())
            return "Une stratégie est attendue.";
        const auto id = v["strategyId"].get<std::string>();
        // A strategy may come with no version or a null one; both are kept as an explicit null, so
        // deriveEntry can index "version" directly. Given versions start at 1.
        json version = v.value("version", json(nullptr));
        if (!version.is_null() && (!isWholeMs(version) || version.get<double>() < 1))
            return "La version doit être un nombre entier positif.";
        if (!owned.strategy(id)) return "Cette stratégie n'est pas dans ta bibliothèque.";
        out = {{"strategyId", id}, {"version", version}};
        return std::nullopt;
    }
    // Computed fields are the code's: a value sent for one is ignored.
    return std::nullopt;
}

std::vector<std::string> readStringList(const json& body, const char* key, std::size_t max,
                                        std::vector<http::Issue>& issues, const char* tooMany) {
    // A missing or null key is an empty list. A list that is too long is still returned, but its
    // issue makes readEntryInput throw at the end.
    std::vector<std::string> list;
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) return list;
    if (!found->is_array()) {
        issues.push_back({key, "Une liste est attendue."});
        return list;
    }
    for (const auto& e : *found) {
        if (!e.is_string()) {
            issues.push_back({key, "Une liste de textes est attendue."});
            return {};
        }
        list.push_back(e.get<std::string>());
    }
    if (list.size() > max) issues.push_back({key, tooMany});
    return list;
}

}  // namespace

bool isFieldId(std::string_view s) {
    // An f and 8 lowercase hexadecimal digits, 9 characters in all: "f0a1b2c3d" passes,
    // "f0A1b2c3d" does not.
    if (s.size() != 9 || s[0] != 'f') return false;
    return std::all_of(s.begin() + 1, s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string normaliseTag(std::string tag) {
    // Trimmed twice because a space may follow the hash: " # Peur " becomes "# Peur", then "Peur".
    // One hash is removed, so "##a" gives "#a", and "#" alone gives an empty tag, which
    // readEntryInput skips.
    tag = trimmed(tag);
    if (!tag.empty() && tag[0] == '#') tag = trimmed(tag.substr(1));
    return tag;
}

std::string foldCase(std::string_view text) {
    // Folds ASCII and the capitals U+00C0 to U+00DE, written in UTF-8 as C3 and a byte 0x20 below
    // the lowercase one: É (C3 89) becomes é (C3 A9). 0x97 is the sign ×, not a letter. Other
    // characters, such as Œ, pass unchanged.
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < out.size()) {
            auto n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0x80 && n <= 0x9E && n != 0x97) out[i + 1] = static_cast<char>(n + 0x20);
            ++i;
        }
    }
    return out;
}

EntryInput readEntryInput(const json& body, const JournalShape& shape, const OwnedLookup& owned,
                          const EntryInput* fixed) {
    std::vector<http::Issue> issues;
    static const std::set<std::string> createKeys{"templateId", "templateVersion", "eventMs", "values",
                                                  "tags",       "status",          "attachments",
                                                  "links",      "origin"};
    for (const auto& [key, value] : body.items())
        if (!createKeys.contains(key) || (fixed && (key == "templateId" || key == "templateVersion")))
            issues.push_back({key, "Clé inconnue : « " + key + " »."});

    EntryInput in;
    const TemplateVersion* version = nullptr;
    if (fixed) {
        // With fixed, the template and version come from it and the archived test below is not
        // applied, so an entry can still be edited after its template was archived.
        in.templateId = fixed->templateId;
        in.templateVersion = fixed->templateVersion;
    } else {
        const auto t = body.find("templateId");
        const auto v = body.find("templateVersion");
        if (t == body.end() || !t->is_string() || !shape.templateById(t->get<std::string>()))
            issues.push_back({"templateId", "Ce modèle n'existe pas dans ton journal."});
        else if (v == body.end() || !isWholeMs(*v))
            issues.push_back({"templateVersion", "La version du modèle est attendue."});
        else {
            // The id is kept even when the template is archived, so the version is still looked up
            // below and field issues join the same answer.
            in.templateId = t->get<std::string>();
            in.templateVersion = v->get<int>();
            const auto* tpl = shape.templateById(in.templateId);
            if (tpl->archived)
                issues.push_back({"templateId", "Ce modèle est archivé : il ne prend plus d'entrée."});
            if (!shape.version(in.templateId, in.templateVersion))
                issues.push_back({"templateVersion", "Cette version du modèle n'existe pas."});
        }
    }
    // version stays null when it could not be resolved; the checks of values and required fields
    // are then skipped, having no fields to go by.
    if (!in.templateId.empty()) version = shape.version(in.templateId, in.templateVersion);

    const auto ev = body.find("eventMs");
    if (ev == body.end() || !isWholeMs(*ev) || ev->get<std::int64_t>() < 0)
        issues.push_back({"eventMs", "Donne la date de l'entrée."});
    else
        in.eventMs = ev->get<std::int64_t>();

    const auto st = body.find("status");
    if (st != body.end()) {
        if (!st->is_string() || (*st != "draft" && *st != "saved"))
            issues.push_back({"status", "Le statut est « draft » ou « saved »."});
        else
            in.status = st->get<std::string>();
    }

    const auto rawTags = readStringList(body, "tags", Limits::maxTags, issues,
                                        "20 étiquettes au plus.");
    // Tags are compared folded and the first spelling is kept: "#FOMO" then "fomo" leaves "FOMO".
    // The loop stops at the first bad tag, so the key gets one such issue.
    std::set<std::string> seenTags;
    for (const auto& raw : rawTags) {
        const auto tag = normaliseTag(raw);
        if (tag.empty()) continue;
        if (rules::codePoints(tag) > static_cast<std::size_t>(Limits::maxTagChars)) {
            issues.push_back({"tags", "Une étiquette a 40 caractères au plus."});
            break;
        }
        if (tag.find_first_of("\r\n\t") != std::string::npos) {
            issues.push_back({"tags", "Une étiquette tient sur une ligne."});
            break;
        }
        if (seenTags.insert(foldCase(tag)).second) in.tags.push_back(tag);
    }

    in.attachments = readStringList(body, "attachments", Limits::maxAttachments, issues,
                                    "20 captures au plus.");
    for (const auto& id : in.attachments)
        if (!owned.attachment(id)) {
            issues.push_back({"attachments", "Cette capture est introuvable."});
            break;
        }

    const auto links = body.find("links");
    if (links != body.end() && !links->is_null()) {
        if (!links->is_object())
            issues.push_back({"links", "Un objet est attendu."});
        else
            for (const auto& [key, value] : links->items()) {
                if (key != "strategy") {
                    issues.push_back({"links." + key, "Clé inconnue : « " + key + " »."});
                    continue;
                }
                if (value.is_null()) continue;
                // A field built on the spot lets readValue apply the checks of a strategy field to
                // the link, so the two cannot drift apart.
                TemplateField pseudo{.id = "", .label = "", .type = "strategy"};
                json kept;
                if (const auto bad = readValue(pseudo, value, shape, owned, kept))
                    issues.push_back({"links.strategy", *bad});
                else if (!kept.is_null())
                    in.strategy = StrategyLink{
                        kept["strategyId"].get<std::string>(),
                        kept["version"].is_null() ? std::nullopt
                                                  : std::optional<int>(kept["version"].get<int>())};
            }
    }

    const auto values = body.find("values");
    if (values != body.end() && !values->is_null() && !values->is_object())
        issues.push_back({"values", "Un objet est attendu."});
    else if (version && values != body.end() && values->is_object()) {
        for (const auto& [fieldId, value] : values->items()) {
            const auto* f = version->field(fieldId);
            if (!f) {
                issues.push_back({"values." + fieldId, "Ce champ n'existe pas dans ce modèle."});
                continue;
            }
            // Null in kept, from blank text, an empty list or a computed field, is not stored.
            // Presence in in.values therefore means a real value, which the required test below
            // relies on.
            json kept;
            if (const auto bad = readValue(*f, value, shape, owned, kept))
                issues.push_back({"values." + fieldId, *bad});
            else if (!kept.is_null())
                in.values[fieldId] = kept;
        }
    }
    // A draft may lack required fields; a saved entry may not. Computed fields are exempt because
    // readValue discards what is sent for them, and archived ones are exempt too.
    if (version && in.status == "saved")
        for (const auto& f : version->fields)
            if (f.required && !f.archived && f.type != "computed" && !in.values.contains(f.id))
                issues.push_back({"values." + f.id, "Ce champ est obligatoire."});

    if (!issues.empty()) throw http::HttpError(422, "L'entrée ne convient pas.", issues);
    return in;
}

DerivedEntry deriveEntry(const TemplateVersion& version, const JournalShape& shape,
                         const json& values, const std::vector<std::string>& tags,
                         const std::optional<StrategyLink>& link) {
    DerivedEntry d;
    d.computed = computeFigures(version, values);
    d.isTrade = version.isTrade;
    d.strategy = link;
    std::string search;
    // The newline keeps neighbouring texts apart, so a one-line search cannot match across the end
    // of one and the start of the next.
    auto add = [&search](const std::string& s) {
        search += foldCase(s);
        search += '\n';
    };
    std::string firstText;
    for (const auto& f : version.fields) {
        if (f.type == "computed") {
            std::optional<double> n;
            if (f.formula == "r") n = d.computed.r;
            if (f.formula == "r_net") n = d.computed.rNet;
            if (f.formula == "result_pct") n = d.computed.resultPct;
            if (f.formula == "duration" && d.computed.durationMs)
                n = static_cast<double>(*d.computed.durationMs);
            // Index rows hold, in order, the field id, the category id, a number and a text. A
            // figure that could not be computed gets no row rather than a zero.
            if (n) d.index.push_back({f.id, std::nullopt, n, std::nullopt});
            continue;
        }
        const auto found = values.find(f.id);
        if (found == values.end()) continue;
        const auto& v = *found;
        if (v.is_string()) {
            const auto s = v.get<std::string>();
            if (f.type == "choice") {
                // The index keeps the id, which mergeValues looks up together with the category,
                // while the search text gets the label that a reader would type.
                d.index.push_back({f.id, f.categoryId, std::nullopt, s});
                add(choiceLabel(f, shape, s));
            } else {
                d.index.push_back({f.id, std::nullopt, std::nullopt, foldCase(s)});
                add(s);
                if (firstText.empty()) firstText = s;
            }
        } else if (v.is_boolean()) {
            d.index.push_back({f.id, std::nullopt, v.get<bool>() ? 1.0 : 0.0, std::nullopt});
        } else if (v.is_number()) {
            d.index.push_back({f.id, std::nullopt, v.get<double>(), std::nullopt});
        } else if (v.is_array()) {
            for (const auto& e : v) {
                d.index.push_back({f.id, f.type == "multichoice" ? f.categoryId : std::nullopt,
                                   std::nullopt, e.get<std::string>()});
                if (f.type == "multichoice") add(choiceLabel(f, shape, e.get<std::string>()));
            }
        } else if (v.is_object()) {
            // For a strategy the number holds the version, if there is one, and the text the
            // strategy id. The first such field supplies the entry's strategy when no link was
            // given.
            d.index.push_back({f.id, std::nullopt,
                               v["version"].is_null() ? std::nullopt
                                                      : std::optional<double>(v["version"].get<double>()),
                               v["strategyId"].get<std::string>()});
            if (!d.strategy)
                d.strategy = StrategyLink{v["strategyId"].get<std::string>(),
                                          v["version"].is_null()
                                              ? std::nullopt
                                              : std::optional<int>(v["version"].get<int>())};
        }
    }
    // The title: the asset and the side for a trade, else the first text, else the template.
    std::vector<std::string> parts;
    // The order of the roles sets the title, whatever the order of fields in the template:
    // "EURUSD" and "Achat" give "EURUSD · Achat". If one is missing, the other stands alone.
    for (const char* role : {"asset", "side"})
        if (const auto* f = version.withRole(role)) {
            const auto found = values.find(f->id);
            if (found != values.end() && found->is_string())
                parts.push_back(f->type == "choice" ? choiceLabel(*f, shape, found->get<std::string>())
                                                    : found->get<std::string>());
        }
    if (!parts.empty()) {
        d.title = parts[0];
        for (std::size_t i = 1; i < parts.size(); ++i) d.title += " · " + parts[i];
    } else if (!firstText.empty()) {
        // A long text may run over several lines, so the first is used. Over 80 code points it is
        // cut to 79, and the ellipsis brings it back to 80.
        const auto line = firstText.substr(0, firstText.find('\n'));
        d.title = rules::codePoints(line) > 80 ? firstCodePoints(line, 79) + "…" : line;
    } else {
        d.title = version.name;
    }
    // The title goes into the search text as well, so an entry titled by its template can be found
    // under that name.
    add(d.title);
    for (const auto& t : tags) add(t);
    d.searchText = search;
    return d;
}

json choiceLabels(const TemplateVersion& version, const JournalShape& shape, const json& values) {
    // The result is keyed by field id and keeps the shape of the value: a string gives one label,
    // a list gives its labels in the same order. Fields without a value are left out.
    json labels = json::object();
    for (const auto& f : version.fields) {
        if (f.type != "choice" && f.type != "multichoice") continue;
        const auto found = values.find(f.id);
        if (found == values.end()) continue;
        if (found->is_string())
            labels[f.id] = choiceLabel(f, shape, found->get<std::string>());
        else if (found->is_array()) {
            json list = json::array();
            for (const auto& e : *found) list.push_back(choiceLabel(f, shape, e.get<std::string>()));
            labels[f.id] = list;
        }
    }
    return labels;
}

}  // namespace tavro::journal
