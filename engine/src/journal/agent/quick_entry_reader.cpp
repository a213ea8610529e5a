/*
 * Reads a trader's French sentence about one trade with word tables and no model call, and sorts
 * what it finds into field values, questions, unread text and missing fields. The text is cut into
 * sentences, then parts, and each part is judged alone: its numbers count only when it holds no
 * negation, no number without a marker and no unknown word beside a marker. What the parts gave is
 * then gathered by role and matched to the fields of the template version. A value is written when
 * the whole text agrees on it; conflicting prices, sides or assets become questions.
 */
#include "journal/agent/quick_entry_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "strategies/agent/french_text.h"

namespace tavro::journal::agent {
namespace {

using nlohmann::json;
using tavro::agent::Token;

// The roles a quick entry is about; anything else is left to the form.
const std::vector<std::string> kEssential{"asset", "side", "entry_price", "stop_price", "exit_price"};

// Words that announce a number, with the role it belongs to. Keys are compared with the token's
// text, not with the original spelling, so they are written in lower case without accents.
const std::map<std::string, std::string> kMarkers{
    {"entre", "entry_price"}, {"entree", "entry_price"}, {"entry", "entry_price"},
    {"stop", "stop_price"},   {"sl", "stop_price"},      {"invalidation", "stop_price"},
    {"sorti", "exit_price"},  {"sortie", "exit_price"},  {"sortis", "exit_price"},
    {"exit", "exit_price"},   {"tp", "exit_price"},      {"cloture", "exit_price"},
    {"taille", "size"},       {"frais", "fees"},         {"financement", "funding"}};
const std::map<std::string, std::string> kSides{{"long", "long"},   {"achat", "long"},
                                                {"buy", "long"},    {"short", "short"},
                                                {"vente", "short"}, {"sell", "short"}};
// One of these anywhere in a part stops all its prices and sides from being written.
const std::set<std::string> kNegations{"pas", "sans", "aucun", "aucune", "jamais", "ni", "ne", "n"};
// Words that carry nothing by themselves around what is read.
const std::set<std::string> kFillers{"a",  "au", "le", "la",  "l",   "de",   "du", "d",  "j",
                                     "je", "ai", "en", "mon", "ma",  "prix", "at", "@",  "mis",
                                     "ou", "et", "un", "une", "suis", "'",   "’",  ":"};
// Dropped from the front of leftover words before they are compared with choice labels.
const std::set<std::string> kSetupLead{"sur", "en", "setup"};

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bytes from 0x80 up count as letters, so accented UTF-8 words are not taken for punctuation. "@"
// is kept out because it stands among the fillers.
bool isPunctuation(const std::string& t) {
    return std::none_of(t.begin(), t.end(), [](unsigned char c) { return std::isalnum(c) || c >= 0x80; }) &&
           t != "@";
}

// A trading code as the trader wrote it: capitals and digits, a letter first ("ETH", "BTC").
bool isCode(std::string_view original) {
    // The bounds keep out a lone capital such as "X" and long words written in capitals.
    if (original.size() < 2 || original.size() > 10) return false;
    if (!(original[0] >= 'A' && original[0] <= 'Z')) return false;
    return std::all_of(original.begin(), original.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Numbers with their French thousands groups joined: "3", "120" → "3120".
std::vector<Token> joined(std::vector<Token> tokens) {
    std::vector<Token> out;
    for (auto& t : tokens) {
        if (t.number && !t.attached && !out.empty() && out.back().number) {
            auto& prev = out.back();
            const auto dot = t.text.find('.');
            const auto head = t.text.substr(0, dot);
            // Joins only what looks like a thousands group: one to three digits, then exactly
            // three before any decimal point. "3" and "120.5" give "3120.5", while "10 20 300"
            // stays three numbers, because the 20 already follows a number.
            if (isDigits(prev.text) && prev.text.size() <= 3 && head.size() == 3 && isDigits(head) &&
                (out.size() < 2 || !out[out.size() - 2].number)) {
                prev.text += t.text;
                // The end moves along with the text, so begin and end still cover the whole number
                // in the source.
                prev.end = t.end;
                continue;
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

// The two vectors are filled together, so an entry in prices has at least one value and one quote.
struct Said {
    std::vector<double> values;
    std::vector<std::string> words;  // where it was said
};

}  // namespace

// Formats with at most eight decimals, a decimal comma, no-break spaces between thousands and a
// true minus sign: -3120.5 becomes −3 120,5.
std::string frenchNumber(double v) {
    char buf[64];
    // The digits are built from the absolute value, so the grouping below counts no sign; the sign
    // is put back at the end.
    std::snprintf(buf, sizeof buf, "%.8f", std::fabs(v));
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The point stops the removal of zeros: 100.00000000 shrinks to "100." and then to "100", not
    // to "1".
    if (!s.empty() && s.back() == '.') s.pop_back();
    const auto dot = s.find('.');
    std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: in "3120" that is at i =
        // 1, with three left. The test on i avoids a leading one.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += "\u00a0";
        grouped += whole[i];
    }
    return (v < 0 ? "\u2212" : "") + grouped + (frac.empty() ? "" : "," + frac);
}

// Accepts a text that is one number and nothing else, once its thousands are joined: "3 120" gives
// 3120, but "vers 3120" gives nullopt, as the extra word may change the meaning.
std::optional<double> readPrice(std::string_view text) {
    const auto tokens = joined(tavro::agent::tokenize(text));
    if (tokens.size() != 1 || !tokens[0].number) return std::nullopt;
    return std::stod(tokens[0].text);
}

// Works in two passes: the loop over the parts only collects what was said, and the blocks after
// it decide. A later part can thus contradict an earlier one before anything reaches out.values,
// apart from unread text, which is noted at once.
QuickRead readQuickEntry(std::string_view text, const TemplateVersion& version,
                         const std::vector<JournalCategory>& categories) {
    QuickRead out;
    std::map<std::string, Said> prices;  // role → values said
    std::set<std::string> negated;       // roles said with a negation
    std::map<std::string, std::string> negatedWords;
    std::vector<std::string> sides, sideWords;
    bool sideNegated = false;
    std::string sideNegatedWords;
    std::vector<std::string> assets;
    std::map<std::string, std::vector<std::string>> choices;  // field id → option ids read

    // Choice fields other than the side, with the labels of their choices.
    struct Choice {
        // Points into version.fields, which outlives this call's use of it.
        const TemplateField* field;
        std::vector<FieldOption> options;
    };
    std::vector<Choice> choiceFields;
    for (const auto& f : version.fields) {
        // The side is left out because kSides reads it, with its own questions.
        if (f.archived || f.type != "choice" || f.role == std::optional<std::string>("side")) continue;
        Choice c{&f, {}};
        if (f.options) c.options = *f.options;
        if (f.categoryId)
            for (const auto& cat : categories)
                if (cat.id == *f.categoryId)
                    for (const auto& v : cat.values)
                        if (!v.archived) c.options.push_back({v.id, v.label});
        choiceFields.push_back(std::move(c));
    }
    // Puts labels through the same tokenizer as the entry and drops punctuation, so both sides of
    // the comparison have the same form.
    auto folded = [](std::string_view s) {
        std::string r;
        for (const auto& t : tavro::agent::tokenize(s))
            if (!isPunctuation(t.text)) r += (r.empty() ? "" : " ") + t.text;
        return r;
    };

    for (const auto& sentence : tavro::agent::sentences(text)) {
        for (const auto& piece : tavro::agent::parts(text, sentence)) {
            const auto partText = tavro::agent::trimmed(text.substr(piece.begin, piece.end - piece.begin));
            if (partText.empty()) continue;
            const auto tokens = joined(tavro::agent::tokenize(partText));
            // Starts empty for each part, so a marker does not reach into the next one. Within a
            // part it holds until another marker: "entree 3000 stop 2900" gives 3000 to the entry
            // and 2900 to the stop.
            std::optional<std::string> current;
            bool negation = false, stray = false;
            std::vector<std::string> markers, unknown;
            std::size_t unknownFrom = std::string::npos, unknownTo = 0;  // in the part's text
            std::vector<std::pair<std::string, double>> read;
            std::vector<std::string> partSides, partAssets;
            for (const auto& t : tokens) {
                // The slice keeps the capitals as typed, which isCode needs. Token offsets count
                // from partText, not from the full text.
                const auto original = partText.substr(t.begin, t.end - t.begin);
                if (t.number) {
                    if (current)
                        read.emplace_back(*current, std::stod(t.text));
                    else
                        stray = true;
                    continue;
                }
                if (isPunctuation(t.text)) continue;
                // The order matters: the word tables come before isCode, so a marker or side typed
                // in capitals is not taken for an asset.
                if (auto m = kMarkers.find(t.text); m != kMarkers.end()) {
                    current = m->second;
                    markers.push_back(m->second);
                } else if (auto s = kSides.find(t.text); s != kSides.end()) {
                    partSides.push_back(s->second);
                } else if (kNegations.contains(t.text)) {
                    negation = true;
                } else if (isCode(original)) {
                    partAssets.push_back(original);
                } else if (!kFillers.contains(t.text)) {
                    unknown.push_back(t.text);
                    // Tracks one span from the first to the last unknown word, so the quote also
                    // includes known words between them.
                    unknownFrom = std::min(unknownFrom, t.begin);
                    unknownTo = std::max(unknownTo, t.end);
                }
            }
            // Words left over may name a choice exactly ("sur cassure" → Setup « Cassure »).
            if (!unknown.empty() && markers.empty() && !negation) {
                std::vector<std::string> words = unknown;
                while (!words.empty() && kSetupLead.contains(words.front())) words.erase(words.begin());
                std::string phrase;
                for (const auto& w : words) phrase += (phrase.empty() ? "" : " ") + w;
                for (const auto& c : choiceFields)
                    for (const auto& o : c.options)
                        if (!phrase.empty() && folded(o.label) == phrase) {
                            // The search goes on after a match: a label shared by two fields fills
                            // both, and two matching options of one field are settled further
                            // down. Clearing the leftovers keeps the phrase out of the unread
                            // text.
                            choices[c.field->id].push_back(o.id);
                            unknown.clear();
                        }
            }
            // "pas de stop" marks stop_price as negated and keeps the words for the question.
            // Numbers of this part are dropped by the continue, but its assets are kept, since a
            // negation does not change what was traded.
            if (negation) {
                // What a negation touches is asked, never written.
                for (const auto& m : markers) {
                    negated.insert(m);
                    negatedWords[m] = partText;
                }
                if (!partSides.empty()) {
                    sideNegated = true;
                    sideNegatedWords = partText;
                }
                if (markers.empty() && partSides.empty()) out.unread.push_back(partText);
                for (const auto& a : partAssets) assets.push_back(a);
                continue;
            }
            // A price said among words not understood may be approximate ("vers 3 120"): the part
            // writes no price, and its fields are asked.
            if (stray || (!unknown.empty() && !markers.empty())) {
                out.unread.push_back(partText);
                // Side and asset words do not depend on the doubtful number, so they still count.
                for (const auto& s : partSides) sides.push_back(s), sideWords.push_back(partText);
                for (const auto& a : partAssets) assets.push_back(a);
                continue;
            }
            // Only the words not understood are quoted: what the part said besides is read.
            if (!unknown.empty()) out.unread.push_back(partText.substr(unknownFrom, unknownTo - unknownFrom));
            for (const auto& [role, value] : read) {
                prices[role].values.push_back(value);
                prices[role].words.push_back(partText);
            }
            for (const auto& s : partSides) sides.push_back(s), sideWords.push_back(partText);
            for (const auto& a : partAssets) assets.push_back(a);
        }
    }

    // Fields that already have a question, so the last step does not list them as missing too.
    std::set<std::string> asked;
    // The side.
    if (const auto* side = version.withRole("side"); side && !side->archived) {
        // The set removes repeats: "long" and "achat" both give "long" and so do not conflict.
        std::set<std::string> distinct(sides.begin(), sides.end());
        if (sideNegated || distinct.size() > 1) {
            QuickQuestion q{side->id, side->label, "", {}};
            if (side->options)
                for (const auto& o : *side->options) q.options.push_back(o.label);
            // A negation takes precedence over a contradiction, as it makes even a single side
            // word unreliable.
            q.question = sideNegated ? "Tu as écrit « " + sideNegatedWords +
                                           " » : je ne déduis pas le sens d'une négation. Quel était "
                                           "le sens du trade ?"
                                     : "Tu as écrit un achat et une vente pour le même trade. Quel "
                                       "était son sens ?";
            out.questions.push_back(std::move(q));
            asked.insert(side->id);
        } else if (distinct.size() == 1) {
            out.values[side->id] = *distinct.begin();
        }
    }
    // The asset.
    if (const auto* asset = version.withRole("asset"); asset && !asset->archived && asset->type == "text") {
        // Naming the same code twice is no conflict. The set also puts the options of the question
        // in alphabetical order.
        std::set<std::string> distinct(assets.begin(), assets.end());
        if (distinct.size() > 1) {
            QuickQuestion q{asset->id, asset->label,
                            "Tu as nommé plusieurs actifs. Lequel as-tu tradé ?",
                            std::vector<std::string>(distinct.begin(), distinct.end())};
            out.questions.push_back(std::move(q));
            asked.insert(asset->id);
        } else if (distinct.size() == 1) {
            out.values[asset->id] = *distinct.begin();
        }
    }
    // The prices and numbers.
    for (const auto& [role, said] : prices) {
        const auto* f = version.withRole(role);
        // The template has no active field for this role, so the words are handed back as unread
        // instead of being lost.
        if (!f || f->archived) {
            out.unread.push_back(said.words.front());
            continue;
        }
        std::vector<double> distinct;
        // Keeps the order in which values were said, and a price repeated in two parts counts
        // once.
        for (auto v : said.values)
            if (std::find(distinct.begin(), distinct.end(), v) == distinct.end()) distinct.push_back(v);
        // Tested before the count of values: one price is already a conflict when another part
        // negates the role, as in "pas de stop" and then "stop 2900". Leaving the field empty is
        // offered first.
        if (negated.contains(role)) {
            QuickQuestion q{f->id, f->label,
                            "Tu as écrit « " + negatedWords[role] + " » et aussi un prix pour « " +
                                f->label + " » : lequel est juste ?",
                            {"Laisser vide"}};
            for (auto v : distinct) q.options.push_back(frenchNumber(v));
            out.questions.push_back(std::move(q));
            asked.insert(f->id);
            continue;
        }
        if (distinct.size() > 1) {
            QuickQuestion q{f->id, f->label, "", {}};
            std::string list;
            for (std::size_t i = 0; i < distinct.size(); ++i) {
                q.options.push_back(frenchNumber(distinct[i]));
                // Three values read as "3 000, 3 100 et 3 200": commas between them and "et"
                // before the last.
                list += (i == 0 ? "" : i + 1 == distinct.size() ? " et " : ", ") + frenchNumber(distinct[i]);
            }
            q.question = "Tu as donné " + std::to_string(distinct.size()) + " valeurs pour « " +
                         f->label + " » : " + list + ". Laquelle est la bonne ?";
            out.questions.push_back(std::move(q));
            asked.insert(f->id);
            continue;
        }
        out.values[f->id] = distinct.front();
    }
    // Negations without any price said: asked too.
    for (const auto& role : negated) {
        const auto* f = version.withRole(role);
        // Roles that also have a price were dealt with in the loop above, so the same field is not
        // asked twice.
        if (!f || f->archived || prices.contains(role)) continue;
        out.questions.push_back({f->id, f->label,
                                 "Tu as écrit « " + negatedWords[role] + " » : je laisse « " +
                                     f->label + " » vide, ou tu me donnes sa valeur ?",
                                 {"Laisser vide"}});
        asked.insert(f->id);
    }
    for (const auto& [fieldId, ids] : choices) {
        std::set<std::string> distinct(ids.begin(), ids.end());
        // Two different options for one field leave it unset.
        if (distinct.size() == 1) out.values[fieldId] = *distinct.begin();
    }
    // Runs last because it needs the final values and questions. Size, fees and funding can be
    // read but are not reported as missing, and a role the template lacks or has archived is
    // skipped.
    for (const auto& role : kEssential) {
        const auto* f = version.withRole(role);
        if (f && !f->archived && !out.values.contains(f->id) && !asked.contains(f->id))
            out.missing.push_back(f->id);
    }
    return out;
}

}  // namespace tavro::journal::agent
