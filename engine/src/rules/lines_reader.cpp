/*
 * Parses French rule sentences back into a JSON rule object, one sentence at a time. Small helpers
 * peel known words off either end of a string_view and report when the text does not match;
 * operand, condition and level build JSON pieces from them, and Reader::line picks a form by its
 * opening words and stores the pieces in rules. The line that opens an entry must come before
 * those giving its conditions, exits, stop, target or duration, since they look the entry up by
 * id. readLines gathers the lines that failed, then compares announced condition counts with those
 * read.
 */
#include "rules/lines_reader.h"

#include <map>
#include <optional>
#include <string_view>

#include "rules/intervals.h"

namespace tavro::rules {
namespace {

using nlohmann::json;
using std::string_view;

const string_view kMinus = "\u2212";
// The space before the sign is a no-break space, so a figure typed with an ordinary space before
// "%" does not match.
const string_view kPercent = "\u00A0%";

// The view moves forward only on a match, so callers can try several prefixes in turn on the same
// view.
bool eat(string_view& s, string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

bool eatEnd(string_view& s, string_view suffix) {
    if (!s.ends_with(suffix)) return false;
    s.remove_suffix(suffix.size());
    return true;
}

// A French decimal ("1,5", "−2", "30") as a JSON number.
std::optional<json> number(string_view s) {
    std::string text;
    if (eat(s, kMinus)) text = "-";
    // digits is cleared at the comma, so it tells whether the current part has a digit yet: "1,"
    // and ",5" are both refused, while "1,5" becomes "1.5".
    bool digits = false, comma = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            text += c;
            digits = true;
        } else if (c == ',' && digits && !comma) {
            text += '.';
            comma = true;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return json::parse(text);
}

std::optional<int> whole(string_view s) {
    const auto n = number(s);
    // The test is on the JSON type, not the value: "14" parses as an integer, but "14,0" becomes
    // the float 14.0 and is refused.
    if (!n || !n->is_number_integer()) return std::nullopt;
    return n->get<int>();
}

// "3 bougies" / "1 bougie"
std::optional<int> candles(string_view s) {
    // Number agreement is not checked: "1 bougies" reads as 1 just like "1 bougie".
    if (!eatEnd(s, " bougies") && !eatEnd(s, " bougie")) return std::nullopt;
    return whole(s);
}

// "(12, 26, 9)"
std::optional<std::vector<json>> arguments(string_view s) {
    if (!eat(s, "(") || !eatEnd(s, ")")) return std::nullopt;
    std::vector<json> out;
    while (true) {
        // Arguments are parted by a comma and a space, a decimal comma has no space after it, so
        // "(20, 2,5)" gives 20 and 2.5. For the last argument find returns npos and substr takes
        // the rest; "()" fails because number refuses empty text.
        const auto comma = s.find(", ");
        const auto n = number(s.substr(0, comma));
        if (!n) return std::nullopt;
        out.push_back(*n);
        if (comma == string_view::npos) return out;
        s.remove_prefix(comma + 2);
    }
}

// Reads a bare series name, without factor, timeframe or age: operand has to strip those first,
// since the names here must match to the last character.
std::optional<json> base(string_view s) {
    if (s == "l'ouverture") return json{{"candle", "open"}};
    if (s == "le plus haut") return json{{"candle", "high"}};
    if (s == "le plus bas") return json{{"candle", "low"}};
    if (s == "la clôture") return json{{"candle", "close"}};
    if (s == "le volume") return json{{"candle", "volume"}};
    const bool isSma = s.starts_with("la SMA "), isEma = s.starts_with("l'EMA ");
    if (isSma || isEma) {
        s.remove_prefix(isSma ? 7 : 6);
        json o{{"indicator", isSma ? "sma" : "ema"}};
        // The source suffix comes off before the period, because whole accepts nothing after the
        // digits. "la SMA 20 des plus hauts" gives source "high" and period 20; without a suffix
        // no source key is written.
        if (eatEnd(s, " des plus hauts"))
            o["source"] = "high";
        else if (eatEnd(s, " des plus bas"))
            o["source"] = "low";
        else if (eatEnd(s, " des ouvertures"))
            o["source"] = "open";
        const auto p = whole(s);
        if (!p) return std::nullopt;
        o["period"] = *p;
        return o;
    }
    for (const auto& [prefix, name] : {std::pair{"le RSI ", "rsi"}, std::pair{"l'ATR ", "atr"}})
        if (eat(s, prefix)) {
            const auto p = whole(s);
            if (!p) return std::nullopt;
            return json{{"indicator", name}, {"period", *p}};
        }
    for (const auto& [prefix, line] :
         {std::pair{"la ligne MACD ", "macd"}, std::pair{"la ligne de signal MACD ", "signal"},
          std::pair{"l'histogramme MACD ", "histogram"}})
        if (eat(s, prefix)) {
            const auto args = arguments(s);
            if (!args || args->size() != 3) return std::nullopt;
            // "signal" has two roles here: as a key it holds the third argument, as a value of
            // line it names which MACD line is meant. "la ligne MACD (12, 26, 9)" gives fast 12,
            // slow 26, signal 9 and line "macd".
            return json{{"indicator", "macd"},
                        {"fast", (*args)[0]},
                        {"slow", (*args)[1]},
                        {"signal", (*args)[2]},
                        {"line", line}};
        }
    if (eat(s, "la bande de Bollinger ")) {
        std::string band;
        if (eat(s, "haute "))
            band = "upper";
        else if (eat(s, "médiane "))
            band = "middle";
        else if (eat(s, "basse "))
            band = "lower";
        const auto args = arguments(s);
        // An unknown band word leaves band empty and is refused here, together with a wrong number
        // of arguments.
        if (band.empty() || !args || args->size() != 2) return std::nullopt;
        return json{{"indicator", "bollinger"},
                    {"period", (*args)[0]},
                    {"stdDev", (*args)[1]},
                    {"band", band}};
    }
    for (const auto& [prefix, band] : {std::pair{"le haut du canal de Donchian ", "upper"},
                                       std::pair{"le milieu du canal de Donchian ", "middle"},
                                       std::pair{"le bas du canal de Donchian ", "lower"}})
        if (eat(s, prefix)) {
            const auto p = whole(s);
            if (!p) return std::nullopt;
            return json{{"indicator", "donchian"}, {"period", *p}, {"band", band}};
        }
    for (const auto& [prefix, name] : {std::pair{"la moyenne du volume sur ", "volume_sma"},
                                       std::pair{"la variation de la clôture sur ", "change"}})
        if (eat(s, prefix)) {
            // These two names spell their period as a candle count ("sur 20 bougies"), hence
            // candles instead of whole.
            const auto p = candles(s);
            if (!p) return std::nullopt;
            return json{{"indicator", name}, {"period", *p}};
        }
    return std::nullopt;
}

// An operand as the lines write it, with its article ("le RSI 14") or after "de" ("du RSI 14").
std::optional<json> operand(string_view s, bool afterDe) {
    if (afterDe) {
        // "du" contracts "de le", so the article is put back and the text read again: "du RSI 14"
        // becomes "le RSI 14". The temporary string lives until the call returns, and the JSON
        // result holds its own copies of the text.
        if (eat(s, "du ")) return operand("le " + std::string(s), false);
        if (s.starts_with("de la ") || s.starts_with("de l'"))
            s.remove_prefix(3);
        else if (!eat(s, "de "))
            return std::nullopt;
    }
    // The factor is split off first and the rest read as an operand of its own: "1,5 × le volume"
    // gives the volume object with times 1.5. A plain number on the right is refused, as it has no
    // object to carry times.
    if (const auto times = s.find(" × "); times != string_view::npos) {
        const auto factor = number(s.substr(0, times));
        auto inner = operand(s.substr(times + string_view(" × ").size()), false);
        if (!factor || !inner || inner->is_number()) return std::nullopt;
        (*inner)["times"] = *factor;
        return inner;
    }
    if (auto n = number(s)) return n;
    // The percent sign is dropped and the figure kept as written: 2 % gives 2, not 0.02. The copy
    // p leaves s whole for the steps below.
    if (string_view p = s; eatEnd(p, kPercent)) return number(p);
    json extra = json::object();
    // The age is written last, so it must be peeled before the timeframe: "le RSI 14 en 4h d'il y
    // a 2 bougies" first loses its age, then " en 4h", and leaves "le RSI 14" for base.
    if (const auto ago = s.rfind(" d'il y a "); ago != string_view::npos) {
        const auto n = candles(s.substr(ago + 10));
        if (!n) return std::nullopt;
        extra["ago"] = *n;
        s = s.substr(0, ago);
    }
    // " en " marks a timeframe only when intervalMs accepts what follows; otherwise the words stay
    // in the name and base refuses them.
    if (const auto en = s.rfind(" en "); en != string_view::npos && intervalMs(s.substr(en + 4))) {
        extra["timeframe"] = std::string(s.substr(en + 4));
        s = s.substr(0, en);
    }
    auto o = base(s);
    if (!o) return std::nullopt;
    o->update(extra);
    return o;
}

std::optional<json> condition(string_view s) {
    // Verbs ending in "de" contract with the article that follows ("au-dessus du RSI 14").
    struct Verb {
        string_view words;
        const char* op;
        // Tells whether operand must undo a "de" on the right-hand side: "est sous le RSI 14"
        // keeps its article, "est au-dessus du RSI 14" does not.
        bool de;
    };
    static const Verb kVerbs[] = {
        {" est au-dessus ou au niveau ", ">=", true}, {" est au-dessus ", ">", true},
        {" est sous ou au niveau ", "<=", true},      {" est sous ", "<", false},
        {" passe au-dessus ", "crosses_above", true}, {" passe sous ", "crosses_below", false}};
    std::size_t best = string_view::npos;
    const Verb* verb = nullptr;
    // The earliest verb wins, and the longest one at equal positions. In "le RSI 14 est au-dessus
    // ou au niveau de 30", both ">" and ">=" match at offset 9; taking the shorter would leave "ou
    // au niveau de 30", which operand cannot read. On a tie verb is already set, because at is not
    // npos.
    for (const auto& v : kVerbs)
        if (const auto at = s.find(v.words);
            at != string_view::npos &&
            (at < best || (at == best && v.words.size() > verb->words.size()))) {
            best = at;
            verb = &v;
        }
    if (!verb) return std::nullopt;
    const auto left = operand(s.substr(0, best), false);
    const auto right = operand(s.substr(best + verb->words.size()), verb->de);
    if (!left || !right) return std::nullopt;
    return json{{"left", *left}, {"op", verb->op}, {"right", *right}};
}

// "« text »" after "jugement : "
std::optional<json> judgment(string_view s) {
    // Only the outer quotation marks are removed, so the text may hold quotation marks of its own.
    if (!eat(s, "« ") || !eatEnd(s, " »")) return std::nullopt;
    return json{{"judgment", std::string(s)}};
}

// Holds the rules built so far and the two maps that tie later lines to their entry. Lines go in
// one by one through line, in order.
struct Reader {
    json rules = json::object();
    std::vector<Issue> issues;
    std::map<std::string, std::size_t> entries;    // id → index in `entries`
    std::map<std::string, std::size_t> announced;  // id → conditions its entry line counts

    json* entry(const std::string& id) {
        const auto found = entries.find(id);
        // The map keeps an index because the array may move its elements as it grows. For the same
        // reason the returned pointer is good only until another entry is added; line uses it
        // within a single call.
        return found == entries.end() ? nullptr : &rules["entries"][found->second];
    }

    // "{id} : rest" or "{id}, jugement : rest"
    static bool split(string_view& s, std::string& id, bool& isJudgment) {
        // The first " : " ends the head, so a judgement text can contain that sequence too. "e1,
        // jugement : « … »" gives id "e1" and sets isJudgment; an id that is empty or holds a
        // space is refused.
        const auto colon = s.find(" : ");
        if (colon == string_view::npos) return false;
        string_view head = s.substr(0, colon);
        isJudgment = eatEnd(head, ", jugement");
        id = std::string(head);
        s.remove_prefix(colon + 3);
        return !id.empty() && id.find(' ') == std::string::npos;
    }

    // The side of the entry price a stop (losing) or a target (winning) stands on, for this entry.
    static bool fromEntry(string_view& s, const json& e, bool winning) {
        // A long's target and a short's stop stand above the entry price, a long's stop and a
        // short's target below. Words naming the opposite side do not match, and the line is
        // refused.
        const bool above = (e["side"] == "long") == winning;
        return eatEnd(s, above ? " au-dessus du prix d'entrée" : " sous le prix d'entrée");
    }

    std::optional<json> level(string_view s) {
        if (!eat(s, "au niveau ")) return std::nullopt;
        const bool signal = eatEnd(s, " à la clôture du signal");
        auto o = operand(s, true);
        // A fixed price must come without "à la clôture du signal" and a computed level must come
        // with it; the two mismatched pairs are refused.
        if (!o || o->is_number() == signal) return std::nullopt;
        return o;
    }

    bool line(string_view s) {
        if (!eatEnd(s, ".")) return false;
        if (eat(s, "Marché : ")) {
            const auto at = s.find(" en bougies ");
            if (at == string_view::npos) return false;
            rules["market"] = std::string(s.substr(0, at));
            rules["timeframe"] = std::string(s.substr(at + 12));
            return true;
        }
        if (eat(s, "Taille : chaque trade risque ")) {
            const auto at = s.find(kPercent);
            if (at == string_view::npos) return false;
            const auto risk = number(s.substr(0, at));
            s.remove_prefix(at + kPercent.size());
            if (!risk || !eat(s, " du capital jusqu'au stop")) return false;
            // The risk is stored before the leverage is looked at, so a line with a bad leverage
            // is reported while its riskPct stays in rules.
            rules["sizing"] = {{"riskPct", *risk}};
            if (eat(s, ", avec un levier de ")) {
                // The last 8 bytes are the length of " au plus", checked just after: "5 au plus"
                // has 9 bytes and leaves "5". std::min stops the subtraction from wrapping round
                // on a shorter text, which then gives number an empty view.
                const auto lev = number(s.substr(0, s.size() - std::min(s.size(), std::size_t{8})));
                if (!lev || !eatEnd(s, " au plus")) return false;
                rules["sizing"]["maxLeverage"] = *lev;
                return true;
            }
            return s.empty();
        }
        std::string id;
        bool isJudgment = false;
        if (eat(s, "Entrée ")) {
            // An id may open one entry only, and an entry line cannot itself be marked as a
            // judgement.
            if (!split(s, id, isJudgment) || isJudgment || entries.count(id)) return false;
            json e{{"id", id}, {"when", json::array()}};
            if (eat(s, "achat "))
                e["side"] = "long";
            else if (eat(s, "vente "))
                e["side"] = "short";
            else
                return false;
            std::size_t count = 1;
            // Consumes the "quand …" clause and sets count: the singular form leaves it at 1, and
            // "quand ses 3 conditions …" makes it 3. A plural with a number below 2 is refused,
            // since one condition has its own form.
            auto holdsAt = [&](string_view& t) {
                if (eat(t, "quand sa condition est vraie à la clôture")) return true;
                if (!eat(t, "quand ses ")) return false;
                const auto sp = t.find(' ');
                const auto n = whole(t.substr(0, sp));
                if (!n || *n < 2) return false;
                t.remove_prefix(sp == string_view::npos ? t.size() : sp);
                count = static_cast<std::size_t>(*n);
                return eat(t, " conditions sont vraies à la clôture");
            };
            if (eat(s, "à l'ouverture suivante ")) {
                if (!holdsAt(s) || !s.empty()) return false;
            } else {
                if (!holdsAt(s) || !eat(s, ", puis dès que le prix ")) return false;
                if (eat(s, "atteint ou dépasse "))
                    e["trigger"]["direction"] = "above";
                else if (eat(s, "atteint ou passe sous "))
                    e["trigger"]["direction"] = "below";
                else
                    return false;
                if (!eatEnd(s, ", jusqu'à la clôture suivante")) return false;
                std::optional<json> lvl;
                // The test works on a copy, so when the line holds a plain price instead of "le
                // niveau … à cette clôture", s is still whole for number.
                if (string_view t = s; eat(t, "le niveau ") && eatEnd(t, " à cette clôture"))
                    lvl = operand(t, true);
                else
                    lvl = number(s);
                if (!lvl) return false;
                e["trigger"]["level"] = *lvl;
            }
            // The entry is registered only once its whole line has been read. If that line fails,
            // the id stays unknown and the lines that refer to it are reported as well. The index
            // is taken before push_back, so it is that of the new element.
            entries[id] = rules["entries"].size();
            announced[id] = count;
            rules["entries"].push_back(e);
            return true;
        }
        for (const auto& [prefix, key] :
             {std::pair{"Condition ", "when"}, std::pair{"Sortie ", "exitWhen"}}) {
            if (!eat(s, prefix)) continue;
            if (!split(s, id, isJudgment)) return false;
            json* e = entry(id);
            if (!e) return false;
            std::optional<json> c;
            // A numeric exit must begin with "à l'ouverture suivante quand ", a judged one goes
            // straight to its quoted text. Without the required words c stays empty and the line
            // is refused.
            if (isJudgment)
                c = judgment(s);
            else if (std::string_view(key) == "when")
                c = condition(s);
            else if (eat(s, "à l'ouverture suivante quand "))
                c = condition(s);
            if (!c) return false;
            (*e)[key].push_back(*c);
            return true;
        }
        if (eat(s, "Stop ")) {
            json* e = split(s, id, isJudgment) && !isJudgment ? entry(id) : nullptr;
            if (!e) return false;
            // level takes its view by value, so a failed try leaves s intact for the percent and
            // ATR forms.
            if (auto at = level(s)) {
                (*e)["stop"] = {{"kind", "level"}, {"level", *at}};
                return true;
            }
            if (!fromEntry(s, *e, false)) return false;
            if (eatEnd(s, kPercent)) {
                const auto x = number(s);
                if (!x) return false;
                (*e)["stop"] = {{"kind", "percent"}, {"percent", *x}};
                return true;
            }
            // What remains is a multiple of the ATR: "1,5 × l'ATR 14" gives times 1.5 and period
            // 14.
            const auto at = s.find(" × l'ATR ");
            if (at == string_view::npos) return false;
            const auto times = number(s.substr(0, at));
            const auto period = whole(s.substr(at + string_view(" × l'ATR ").size()));
            if (!times || !period) return false;
            (*e)["stop"] = {{"kind", "atr"}, {"period", *period}, {"times", *times}};
            return true;
        }
        if (eat(s, "Objectif ")) {
            json* e = split(s, id, isJudgment) && !isJudgment ? entry(id) : nullptr;
            if (!e) return false;
            if (auto at = level(s)) {
                (*e)["target"] = {{"kind", "level"}, {"level", *at}};
                return true;
            }
            if (eat(s, "suit ")) {
                if (!eatEnd(s, ", à chaque clôture")) return false;
                const auto line = operand(s, false);
                // A target that follows a line needs a series that can move; a constant is
                // refused.
                if (!line || line->is_number()) return false;
                (*e)["target"] = {{"kind", "line"}, {"line", *line}};
                return true;
            }
            if (!fromEntry(s, *e, true)) return false;
            // The target is either a multiple of R or a percentage, and r remembers which suffix
            // was removed so the right object is built below.
            const bool r = eatEnd(s, "\u00A0R");
            if (!r && !eatEnd(s, kPercent)) return false;
            const auto x = number(s);
            if (!x) return false;
            (*e)["target"] =
                r ? json{{"kind", "r"}, {"times", *x}} : json{{"kind", "percent"}, {"percent", *x}};
            return true;
        }
        if (eat(s, "Durée maximale ")) {
            json* e = split(s, id, isJudgment) && !isJudgment ? entry(id) : nullptr;
            const auto n = candles(s);
            if (!e || !n) return false;
            (*e)["maxCandles"] = *n;
            return true;
        }
        return false;
    }
};

}  // namespace

ReadBack readLines(const std::vector<std::string>& lines) {
    Reader r;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!r.line(lines[i]))
            r.issues.push_back(
                {"lines[" + std::to_string(i) + "]", "Ligne illisible : « " + lines[i] + " »."});
    // Catches what line cannot see by itself: a condition line that is absent or was refused. An
    // entry announcing 3 conditions with 2 read gives an issue on "lines". entry(id) is not null
    // here, since entries and announced are filled together.
    for (const auto& [id, count] : r.announced) {
        const auto read = r.entry(id)->at("when").size();
        if (read != count)
            r.issues.push_back({"lines", "Entrée " + id + " : " + std::to_string(count) +
                                             " condition(s) annoncée(s), " + std::to_string(read) +
                                             " lue(s)."});
    }
    return {r.rules, r.issues};
}

}  // namespace tavro::rules
