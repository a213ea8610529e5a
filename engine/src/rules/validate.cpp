/*
 * Checks a JSON rule set and gathers problems as a path with a French message, instead of stopping
 * at the first one. validate() hands one issue list to RulesValidator, which walks from the
 * top-level fields down to single operands, while Checker does the basic tests and appends the
 * issues. A condition list that passes this walk without a new issue goes on to satisfiable(),
 * which turns numeric conditions into intervals and looks for ones that cannot hold. The
 * strategy's timeframe has to be read before the entries, because operands are compared with it.
 */
#include "rules/validate.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "rules/intervals.h"
#include "rules/labels.h"
#include "rules/number_text.h"
#include "rules/utf8.h"
#include "rules/vocabulary.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

// What one side of a condition measures; two sides compare only when they measure the same thing,
// a bare number fitting any side.
enum class Unit { invalid, constant, price, percent, plain };

// An empty path is the root, so "name" gets no leading dot, while "entries[0]" and "stop" give
// "entries[0].stop".
std::string child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Indexes in paths start at 0, unlike the condition number quoted in the message of satisfiable(),
// which starts at 1.
std::string item(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string in_quotes(std::string_view text) { return "« " + std::string(text) + " »"; }

template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& values) {
    std::string out;
    for (auto v : values) out += (out.empty() ? "" : ", ") + std::string(v);
    return out;
}

// The result of decimalText is dereferenced unchecked, so pass only finite values; the callers
// give fixed bounds or 100 times a validated factor.
std::string french(double value) { return frenchNumber(decimalText(json(value))->text); }

// Accepts a plain name such as BTC, or a lower-case prefix, a colon and a name, as in xyz:GOLD.
// Only the first colon splits; a second one stays in the name and fails the alphanumeric test.
bool market_code(const std::string& code) {
    auto is_lower_or_digit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    auto is_alnum = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    const auto colon = code.find(':');
    std::string_view name = code;
    if (colon != std::string::npos) {
        const std::string_view dex(code.data(), colon);
        if (dex.empty() || dex.size() > 20 ||
            !std::all_of(dex.begin(), dex.end(), is_lower_or_digit))
            return false;
        // The substring is taken from a view, not from the std::string: std::string::substr would
        // return a temporary and leave `name` dangling.
        name = std::string_view(code).substr(colon + 1);
    }
    return !name.empty() && name.size() <= 30 && std::all_of(name.begin(), name.end(), is_alnum);
}

// The emptiness test comes first because front() needs at least one character. Sizes are in bytes,
// which equal characters here since only ASCII passes.
bool entry_id(const std::string& id) {
    if (id.empty() || id.size() > 16) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(id.front())) return false;
    return std::all_of(id.begin(), id.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// What a numeric condition requires of the candle it is decided on, seen as an interval of one
// difference: `a` − `b` when both sides are market values, or `a` alone against a bare number.
// Operands are put in one order, so "a > b" and "b < a" speak of the same difference.
struct Requirement {
    const json* a = nullptr;  // into the condition, which outlives it
    const json* b = nullptr;  // none when the other side is a bare number
    double low = -HUGE_VAL, high = HUGE_VAL;
    bool lowOpen = true, highOpen = true;
    bool crosses = false;  // the previous close sat on the other side of the bound
};

// The operator to use once the two sides are swapped: 30 < x becomes x > 30. Equality stays
// allowed or refused as before. The last return takes whatever is left, so `op` must already have
// passed the kOperators check.
std::string flipped(const std::string& op) {
    if (op == ">") return "<";
    if (op == "<") return ">";
    if (op == ">=") return "<=";
    if (op == "<=") return ">=";
    if (op == "crosses_above") return "crosses_below";
    return "crosses_above";
}

// Expects a condition that condition() accepted, with at most one bare number. The result points
// into `condition` and must not outlive it.
Requirement requirement(const json& condition) {
    const json* left = &condition.at("left");
    const json* right = &condition.at("right");
    std::string op = condition.at("op").get<std::string>();
    // A number always moves to the right; two market values are put in the order of the JSON
    // comparison. So "30 < rsi" becomes "rsi > 30", with low = 30 open, and the two spellings of
    // one comparison give equal operands for exclusive() to match.
    if (left->is_number() || (!right->is_number() && *right < *left)) {
        std::swap(left, right);
        op = flipped(op);
    }
    Requirement r;
    r.a = left;
    // With two market values the bound is on their difference, so it is 0: a > b reads as a − b >
    // 0.
    const double x = right->is_number() ? right->get<double>() : 0;
    if (!right->is_number()) r.b = right;
    // A crossing keeps the open bound of > or <, since the value must be strictly past the level
    // now; the flag adds the demand on the previous close.
    r.crosses = op.starts_with("crosses");
    if (op == ">" || op == ">=" || op == "crosses_above") {
        r.low = x;
        r.lowOpen = op != ">=";
    } else {
        r.high = x;
        r.highOpen = op != "<=";
    }
    return r;
}

// From 70 to 30 is empty. From 30 to 30 still holds the value 30, unless either end is open.
bool emptyBetween(double low, bool lowOpen, double high, bool highOpen) {
    return low > high || (low == high && (lowOpen || highOpen));
}

// The values an operand can take, when they are bounded.
struct Range {
    double low, high;
};

// Nothing means that no bound is known, and the caller then reports no impossibility. `times`
// scales the bounds and must be above 0, as operand() checks; a negative factor would turn the
// range round.
std::optional<Range> rangeOf(const json& operand) {
    if (!operand.is_object()) return std::nullopt;
    const double times = operand.value("times", 1.0);
    const auto name = operand.value("indicator", std::string());
    // With times 0.5 the range becomes 0 to 50, so a condition asking for more than 60 is found
    // impossible.
    if (name == "rsi") return Range{0, 100 * times};
    if (name == "change") return Range{-100 * times, HUGE_VAL};
    // Has to come before the general test below, which would give these two a floor of 0.
    if (name == "macd" || name == "bollinger") return std::nullopt;  // both can be negative
    if (!name.empty() || operand.contains("candle")) return Range{0, HUGE_VAL};
    return std::nullopt;
}

// What bounds an operand, in words: "reste entre 0 et 100".
std::string rangeSaid(const json& operand) {
    const double times = operand.value("times", 1.0);
    const auto name = operand.value("indicator", std::string());
    if (name == "rsi") return "reste entre 0 et " + french(100 * times);
    if (name == "change") return "ne baisse jamais de plus de " + french(100 * times) + "\u00A0%";
    return "n'est jamais négatif";
}

// Whether two operands are the same but for `key`.
bool sameBut(const json& a, const json& b, const char* key) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a.items()) {
        if (k == key) continue;
        const auto other = b.find(k);
        if (other == b.end() || *other != v) return false;
    }
    return true;
}

// A missing "ago" counts as 0, so an operand without it and one with "ago": 0 are treated as the
// same candle.
int agoOf(const json& operand) { return operand.value("ago", 0); }

// True when `a` is at or below `b` at every candle: a candle's price against its own high or low,
// a band against another band of the same channel, a candle against a Donchian channel that
// includes it.
bool neverAbove(const json& a, const json& b) {
    if (!a.is_object() || !b.is_object()) return false;
    // Values from two timeframes belong to different candles, so no order is claimed. A shared
    // factor keeps the order because it is positive; different factors could reverse it.
    if (a.value("timeframe", std::string()) != b.value("timeframe", std::string()) ||
        a.value("times", 1.0) != b.value("times", 1.0))
        return false;
    // Bands of one channel ordered from bottom to top, so that a lower rank means a line at or
    // below the other.
    static const auto rank = [](const std::string& band) {
        return band == "lower" ? 0 : band == "middle" ? 1 : band == "upper" ? 2 : -1;
    };
    const auto af = a.value("candle", std::string()), bf = b.value("candle", std::string());
    if (!af.empty() && !bf.empty()) {
        // The order between price fields holds within one candle only, and volume is not a price.
        if (agoOf(a) != agoOf(b) || af == "volume" || bf == "volume") return false;
        // The low is at or below the other prices of its candle, and the high at or above them.
        // Open against close stays undecided, since either may be the greater.
        return (af == "low" && bf != "low") || (bf == "high" && af != "high");
    }
    const auto an = a.value("indicator", std::string()), bn = b.value("indicator", std::string());
    if (!an.empty() && an == bn && (an == "donchian" || an == "bollinger")) {
        // The rank decides only between bands of the same channel: another period, deviation or
        // offset makes the answer false.
        if (!sameBut(a, b, "band")) return false;
        return rank(a.value("band", std::string())) < rank(b.value("band", std::string()));
    }
    // A candle inside a Donchian window of `period` candles ending `ago` candles back.
    auto inside = [](const json& candle, const json& channel) {
        // A channel with period 20 and ago 0 covers candles 0 to 19, so the current close cannot
        // exceed its upper band. With ago 1 it covers 1 to 20, the current candle is outside, and
        // a breakout is possible.
        const int from = agoOf(channel), to = from + channel.value("period", 0) - 1;
        return agoOf(candle) >= from && agoOf(candle) <= to;
    };
    // A candle within the window stays at or below the upper band, and in the mirrored case below
    // at or above the lower one. The middle band gives no such order, so it yields false.
    if (!af.empty() && af != "volume" && bn == "donchian" && inside(a, b))
        return b.value("band", std::string()) == "upper";
    if (!bf.empty() && bf != "volume" && an == "donchian" && inside(b, a))
        return a.value("band", std::string()) == "lower";
    return false;
}

// Why a condition can never hold, or nothing.
std::optional<std::string> impossibleBecause(const json& condition) {
    const auto r = requirement(condition);
    if (r.b) {
        // The bound is 0 for a pair, so low is either 0 or minus infinity, and this tells the two
        // directions apart.
        const bool above = r.low == 0;  // a − b > 0 (or ≥ 0), else a − b < 0 (or ≤ 0)
        const bool strict = above ? r.lowOpen : r.highOpen;
        // x > x can never hold but x >= x can, so only strict bounds count. Crossings are strict
        // too.
        if (*r.a == *r.b && strict) return std::string("elle compare une valeur à elle-même");
        // `top` is the operand that the condition wants above the other, whichever side it was
        // written on.
        const auto& top = above ? *r.a : *r.b;
        const auto& bottom = above ? *r.b : *r.a;
        // neverAbove() still allows equality, so "close >= high" can hold and passes, while "close
        // > high" is reported. It is true only for two objects, which is what makes the value()
        // calls below valid.
        if (strict && neverAbove(top, bottom)) {
            std::string why = withArticle(operandPhrase(top)) + " n'est jamais au-dessus " +
                              afterDe(operandPhrase(bottom)) + " à la même clôture";
            // This hint also appears for two bands of one Donchian channel, as either operand
            // being such a channel is enough.
            if (top.value("indicator", "") == "donchian" ||
                bottom.value("indicator", "") == "donchian")
                why +=
                    " : le canal inclut cette bougie ; le canal d'avant se lit « d'il y a 1 bougie "
                    "»";
            return why;
        }
        return std::nullopt;
    }
    // An operand without known bounds is left alone: no issue is raised unless the impossibility
    // is proved.
    const auto range = rangeOf(*r.a);
    if (!range) return std::nullopt;
    // The value now, and for a crossing the value before, must both fit the operand's range.
    const bool now =
        !emptyBetween(std::max(r.low, range->low), r.low >= range->low && r.lowOpen,
                      std::min(r.high, range->high), r.high <= range->high && r.highOpen);
    // The current value alone does not settle a crossing. For an RSI crossing above −5, values
    // above −5 exist, but the previous one would have to be at or below −5, under the floor of 0,
    // so the crossing is impossible.
    bool before = true;
    if (r.crosses) {
        // Only one of the two bounds is finite, so only one of these lines applies. Equality is
        // accepted: a value may sit on the level before it crosses.
        if (r.low != -HUGE_VAL) before = range->low <= r.low;    // at or below the level before
        if (r.high != HUGE_VAL) before = range->high >= r.high;  // at or above it before
    }
    if (now && before) return std::nullopt;
    return withArticle(operandPhrase(*r.a)) + " " + rangeSaid(*r.a);
}

// Whether two conditions can never hold at the same close.
bool exclusive(const Requirement& a, const Requirement& b) {
    if (*a.a != *b.a || (a.b == nullptr) != (b.b == nullptr) || (a.b && *a.b != *b.b)) return false;
    // The tighter bound wins, and on a tie the open one: "> 30" with "<= 30" leaves 30 to 30 with
    // an open end, hence nothing, while ">= 30" with "<= 30" still leaves 30.
    const bool lowFromA = a.low > b.low || (a.low == b.low && a.lowOpen);
    const bool highFromA = a.high < b.high || (a.high == b.high && a.highOpen);
    return emptyBetween(lowFromA ? a.low : b.low, lowFromA ? a.lowOpen : b.lowOpen,
                        highFromA ? a.high : b.high, highFromA ? a.highOpen : b.highOpen);
}

// One end of an allowed range: {0, false} refuses 0 itself and {100, true} accepts 100.
struct Bound {
    double value;
    bool inclusive;
};

// Basic tests that record an issue when they fail. The value readers accept null and return
// nothing without a new issue, because field() has already reported a missing required key; this
// is what lets calls nest as text(field(...), ...) without reporting an absence twice. A returned
// value has passed the tests of its reader.
class Checker {
  public:
    explicit Checker(std::vector<Issue>& issues) : issues_(issues) {}

    // Callers compare this count before and after a step to learn whether that step found a
    // problem.
    std::size_t count() const { return issues_.size(); }

    void add(std::string path, std::string message) {
        issues_.push_back({std::move(path), std::move(message)});
    }

    bool object(const json& value, const std::string& path) {
        if (value.is_object()) return true;
        add(path, "Objet attendu.");
        return false;
    }

    // Records one issue for each unknown key, at the path of that key. A new field has to be added
    // to the list its caller passes, or it is refused here.
    void keys(const json& object, const std::string& path,
              std::initializer_list<std::string_view> allowed) {
        for (const auto& [key, value] : object.items())
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                add(child(path, key), "Clé inconnue : " + in_quotes(key) + ".");
    }

    // The field `key` of `object`, or null when absent (with an issue when it is required).
    const json* field(const json& object, const std::string& path, std::string_view key,
                      bool required = true) {
        // A key that holds JSON null counts as present: it is returned and then fails the type
        // test of the reader, even when the field is optional.
        const auto found = object.find(key);
        if (found != object.end()) return &*found;
        if (required) add(child(path, key), "Champ obligatoire.");
        return nullptr;
    }

    // Stops at the first failed test, so a text gets at most one issue from here. The limit counts
    // code points, not bytes: "été" uses 3 of `max_chars`, though it takes 5 bytes.
    std::optional<std::string> text(const json* value, const std::string& path,
                                    std::size_t max_chars, bool single_line) {
        if (!value) return std::nullopt;
        if (!value->is_string()) {
            add(path, "Texte attendu.");
            return std::nullopt;
        }
        const auto& text = value->get_ref<const std::string&>();
        // True for an empty string as well, since all_of holds on an empty range.
        const bool blank = std::all_of(text.begin(), text.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
        if (blank) {
            add(path, "Texte vide.");
            return std::nullopt;
        }
        if (codePoints(text) > max_chars) {
            add(path, std::to_string(max_chars) + " caractères au plus.");
            return std::nullopt;
        }
        const bool control = std::any_of(text.begin(), text.end(), [&](char c) {
            // Without this cast, the bytes of accented letters could be negative where char is
            // signed, compare below 0x20 and be refused as control characters.
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 && (single_line || (c != '\n' && c != '\r' && c != '\t'));
        });
        if (control) {
            add(path, single_line ? "Une seule ligne, sans caractère de contrôle."
                                  : "Caractère de contrôle refusé.");
            return std::nullopt;
        }
        return text;
    }

    // Returns a copy of the chosen word, so callers may branch on it as one of `values`. The
    // message lists the choices in the order of the array.
    template <std::size_t N>
    std::optional<std::string> choice(const json* value, const std::string& path,
                                      const std::array<std::string_view, N>& values) {
        if (!value) return std::nullopt;
        if (!value->is_string()) {
            add(path, "Texte attendu, parmi : " + listed(values) + ".");
            return std::nullopt;
        }
        const auto& text = value->get_ref<const std::string&>();
        if (!oneOf(values, text)) {
            add(path, "Valeur inconnue : " + in_quotes(text) +
                          ". Valeurs possibles : " + listed(values) + ".");
            return std::nullopt;
        }
        return text;
    }

    // Precision is tested before range, so a number failing both gets only the precision message.
    // A missing bound leaves that side unlimited.
    std::optional<double> number(const json* value, const std::string& path,
                                 std::optional<Bound> low, std::optional<Bound> high) {
        if (!value) return std::nullopt;
        // The decimal text gives the digit counts tested below, which a double alone cannot tell.
        // Anything that is not a number ends up with no decimal.
        const auto decimal = value->is_number() ? decimalText(*value) : std::nullopt;
        if (!decimal) {
            add(path, "Nombre attendu.");
            return std::nullopt;
        }
        if (decimal->significant > kMaxSignificantDigits) {
            add(path, "Nombre trop précis : " + std::to_string(kMaxSignificantDigits) +
                          " chiffres significatifs au plus.");
            return std::nullopt;
        }
        if (decimal->decimals > kMaxDecimals) {
            add(path,
                "Nombre trop précis : " + std::to_string(kMaxDecimals) + " décimales au plus.");
            return std::nullopt;
        }
        const double x = value->get<double>();
        // With {0, false}, 0 is refused as "supérieur à 0"; with {1, true}, 1 passes and 0.9 is
        // refused.
        if (low && (low->inclusive ? x < low->value : x <= low->value)) {
            add(path, (low->inclusive ? "Doit valoir au moins " : "Doit être supérieur à ") +
                          french(low->value) + ".");
            return std::nullopt;
        }
        if (high && (high->inclusive ? x > high->value : x >= high->value)) {
            add(path, (high->inclusive ? "Doit valoir au plus " : "Doit être inférieur à ") +
                          french(high->value) + ".");
            return std::nullopt;
        }
        return x;
    }

    // A whole number is recognised by having no decimals in its decimal text, so 14.5 is refused.
    // Both limits are inclusive.
    std::optional<int> integer(const json* value, const std::string& path, int low, int high) {
        if (!value) return std::nullopt;
        const auto decimal = value->is_number() ? decimalText(*value) : std::nullopt;
        if (!decimal || decimal->decimals != 0) {
            add(path, "Nombre entier attendu.");
            return std::nullopt;
        }
        const double x = value->get<double>();
        // Must come before the cast below: converting a double outside the range of int is
        // undefined behaviour.
        if (x < low || x > high) {
            add(path, "Nombre entier de " + std::to_string(low) + " à " + std::to_string(high) +
                          " attendu.");
            return std::nullopt;
        }
        return static_cast<int>(x);
    }

  private:
    // Refers to the list owned by validate(), which has to outlive this object.
    std::vector<Issue>& issues_;
};

// Walks the document with one method per kind of node, passing down the path used in messages.
// Most tests go on after a failure, so that one run can report several problems; a method returns
// early when the rest depends on what failed, such as an unknown "kind" that decides which keys
// are allowed.
class RulesValidator {
  public:
    explicit RulesValidator(std::vector<Issue>& issues) : check_(issues) {}

    void rules(const json& rules) {
        if (!rules.is_object()) {
            check_.add("", "Les règles sont un objet JSON.");
            return;
        }
        check_.keys(rules, "", {"name", "market", "timeframe", "description", "sizing", "entries"});
        check_.text(check_.field(rules, "", "name"), "name", kNameMaxChars, true);
        // The limit of 60 leaves room for the longest code market_code() accepts: 20 + 1 + 30 = 51
        // characters.
        if (const auto market = check_.text(check_.field(rules, "", "market"), "market", 60, true);
            market && !market_code(*market))
            check_.add("market", "Code de marché attendu, comme BTC ou xyz:GOLD.");
        // Has to run before entries(): operand() compares its own timeframe with this value. If
        // the choice fails, the value stays empty and that comparison is skipped.
        if (const auto timeframe =
                check_.choice(check_.field(rules, "", "timeframe"), "timeframe", intervals()))
            timeframe_ms_ = intervalMs(*timeframe);
        check_.text(check_.field(rules, "", "description", false), "description",
                    kDescriptionMaxChars, false);
        sizing(rules);
        entries(rules);
    }

  private:
    // Copied once into a fixed array because choice() takes an array. std::copy does not check the
    // room, so the size 13 must follow the number of names in knownIntervals(), and the views need
    // the text behind them to stay alive.
    static const std::array<std::string_view, 13>& intervals() {
        static const auto names = [] {
            std::array<std::string_view, 13> a{};
            std::copy(knownIntervals().begin(), knownIntervals().end(), a.begin());
            return a;
        }();
        return names;
    }

    void sizing(const json& rules) {
        const json* sizing = check_.field(rules, "", "sizing");
        if (!sizing || !check_.object(*sizing, "sizing")) return;
        check_.keys(*sizing, "sizing", {"riskPct", "maxLeverage"});
        // A risk of 0 is refused and 100 is accepted. The leverage below may be left out, but when
        // given it runs from 1 to 100, both included.
        check_.number(check_.field(*sizing, "sizing", "riskPct"), "sizing.riskPct", Bound{0, false},
                      Bound{100, true});
        check_.number(check_.field(*sizing, "sizing", "maxLeverage", false), "sizing.maxLeverage",
                      Bound{1, true}, Bound{100, true});
    }

    void entries(const json& rules) {
        const json* entries = check_.field(rules, "", "entries");
        if (!entries) return;
        if (!entries->is_array()) {
            check_.add("entries", "Tableau attendu.");
            return;
        }
        if (entries->empty()) check_.add("entries", "Au moins une entrée.");
        if (entries->size() > kMaxEntries)
            check_.add("entries", std::to_string(kMaxEntries) + " entrées au plus.");
        // Shared by the entries of this rule set, so that entry() can spot an id used twice.
        std::set<std::string> ids;
        // Entries past the limit are not examined; the single issue above stands for them.
        for (std::size_t i = 0; i < entries->size() && i < kMaxEntries; ++i)
            entry((*entries)[i], item("entries", i), ids);
    }

    void entry(const json& entry, const std::string& path, std::set<std::string>& ids) {
        if (!check_.object(entry, path)) return;
        check_.keys(entry, path,
                    {"id", "side", "when", "trigger", "stop", "target", "exitWhen", "maxCandles"});
        if (const auto id =
                check_.text(check_.field(entry, path, "id"), child(path, "id"), 16, true)) {
            // Only a well-formed id enters the set. insert() returns false in `second` when the id
            // is already there, so the later of two equal ids gets the issue.
            if (!entry_id(*id))
                check_.add(
                    child(path, "id"),
                    "Identifiant d'entrée : une lettre, puis des lettres, des chiffres, - ou _, "
                    "16 caractères au plus.");
            else if (!ids.insert(*id).second)
                check_.add(child(path, "id"), "Identifiant déjà pris par une autre entrée.");
        }
        check_.choice(check_.field(entry, path, "side"), child(path, "side"), kSides);
        // Taken just before the list is read, so that a fault in the id or side does not prevent
        // the satisfiability check.
        const auto before = check_.count();
        const json* when = check_.field(entry, path, "when");
        conditions(when, child(path, "when"));
        // An unchanged count also proves that `when` is not null, since field() reports its
        // absence, and that the conditions have the shape that requirement() reads without
        // testing.
        if (check_.count() == before) satisfiable(*when, child(path, "when"), true);
        if (const json* trigger = check_.field(entry, path, "trigger", false))
            this->trigger(*trigger, child(path, "trigger"));
        if (const json* stop = check_.field(entry, path, "stop"))
            this->stop(*stop, child(path, "stop"));
        if (const json* target = check_.field(entry, path, "target", false))
            this->target(*target, child(path, "target"));
        if (const json* exits = check_.field(entry, path, "exitWhen", false)) {
            const auto counted = check_.count();
            conditions(exits, child(path, "exitWhen"));
            // Passing false means that exit conditions are checked one by one: two that exclude
            // each other, such as above 70 and below 30, are accepted here.
            if (check_.count() == counted) satisfiable(*exits, child(path, "exitWhen"), false);
        }
        check_.integer(check_.field(entry, path, "maxCandles", false), child(path, "maxCandles"), 1,
                       kMaxCandlesHeld);
    }

    // Valid conditions that can never hold: one alone, or, when all must hold (`together`), two of
    // one list that exclude each other.
    void satisfiable(const json& list, const std::string& path, bool together) {
        std::vector<std::optional<Requirement>>
            possible;  // empty for a judgement or an impossible one
        possible.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& c = list[i];
            // The empty slot is added before either `continue`, so that index k in `possible`
            // remains the position of the condition in the list; the message below relies on it
            // for k + 1.
            possible.emplace_back();
            if (c.contains("judgment")) continue;
            if (const auto why = impossibleBecause(c)) {
                check_.add(item(path, i), "Cette condition ne peut jamais être vraie (« " +
                                              conditionPhrase(c) + " ») : " + *why + ".");
                continue;
            }
            // Stored only for a condition that can hold alone, so an impossible one is not
            // reported again for each neighbour it clashes with.
            possible.back() = requirement(c);
            if (!together) continue;
            // Looking only at earlier conditions tests each pair once. The break leaves at most
            // one clash reported per condition, against the earliest one it excludes.
            for (std::size_t k = 0; k < i; ++k)
                if (possible[k] && exclusive(*possible[k], *possible.back())) {
                    check_.add(item(path, i),
                               "Cette condition (« " + conditionPhrase(c) + " ») et la condition " +
                                   std::to_string(k + 1) + " (« " + conditionPhrase(list[k]) +
                                   " ») de la même entrée ne sont jamais vraies à la même "
                                   "clôture.");
                    break;
                }
        }
    }

    // Null is let through without an issue, as field() has reported it if it was required. An
    // empty list is an issue, and only the first kMaxConditions items are examined.
    void conditions(const json* list, const std::string& path) {
        if (!list) return;
        if (!list->is_array()) {
            check_.add(path, "Tableau attendu.");
            return;
        }
        if (list->empty()) check_.add(path, "Au moins une condition.");
        if (list->size() > kMaxConditions)
            check_.add(path, std::to_string(kMaxConditions) + " conditions au plus.");
        for (std::size_t i = 0; i < list->size() && i < kMaxConditions; ++i)
            condition((*list)[i], item(path, i));
    }

    // The presence of "judgment" decides the form. An object that has it together with "left" or
    // "op" is read as a judgement, and those keys are reported as unknown.
    void condition(const json& condition, const std::string& path) {
        if (!check_.object(condition, path)) return;
        if (condition.contains("judgment")) {
            check_.keys(condition, path, {"judgment"});
            const auto text = check_.text(&condition["judgment"], child(path, "judgment"),
                                          kJudgmentMaxChars, true);
            if (text &&
                (text->find("«") != std::string::npos || text->find("»") != std::string::npos))
                check_.add(
                    child(path, "judgment"),
                    "Sans guillemets « » : les lignes en français les mettent autour du jugement.");
            return;
        }
        check_.keys(condition, path, {"left", "op", "right"});
        const json* left = check_.field(condition, path, "left");
        const json* right = check_.field(condition, path, "right");
        check_.choice(check_.field(condition, path, "op"), child(path, "op"), kOperators);
        // Both sides are evaluated before any return, so the faults of each are recorded. An
        // invalid side already has its own issue, and comparing units would only add noise.
        const Unit l = left ? operand(*left, child(path, "left")) : Unit::invalid;
        const Unit r = right ? operand(*right, child(path, "right")) : Unit::invalid;
        if (l == Unit::invalid || r == Unit::invalid) return;
        // 3 > 2 is refused here as two constants. The next test refuses a close against an RSI
        // (price and plain), while volume against its average passes because both are plain.
        if (l == Unit::constant && r == Unit::constant)
            check_.add(path,
                       "Une condition compare au moins une valeur de marché, pas deux nombres.");
        else if (l != Unit::constant && r != Unit::constant && l != r)
            check_.add(path, "Ces deux valeurs ne se comparent pas : " + unit_name(l) +
                                 " d'un côté, " + unit_name(r) + " de l'autre.");
    }

    // The default stands for plain: callers have ruled out invalid and constant before they ask
    // for a name.
    static std::string unit_name(Unit unit) {
        switch (unit) {
            case Unit::price:
                return "un prix";
            case Unit::percent:
                return "un pourcentage";
            default:
                return "une valeur sans unité";
        }
    }

    void trigger(const json& trigger, const std::string& path) {
        if (!check_.object(trigger, path)) return;
        check_.keys(trigger, path, {"direction", "level"});
        check_.choice(check_.field(trigger, path, "direction"), child(path, "direction"),
                      kDirections);
        // A bare price is allowed here, as it is for a level stop or target; only the followed
        // line of a target has to move with the market.
        price_level(check_.field(trigger, path, "level"), child(path, "level"), false);
    }

    void stop(const json& stop, const std::string& path) {
        if (!check_.object(stop, path)) return;
        const auto kind =
            check_.choice(check_.field(stop, path, "kind"), child(path, "kind"), kStopKinds);
        if (!kind) return;
        if (*kind == "percent") {
            check_.keys(stop, path, {"kind", "percent"});
            // The upper bound is open: 99.5 is accepted and 100 refused. The percentage of a
            // target below goes up to 1000 instead.
            check_.number(check_.field(stop, path, "percent"), child(path, "percent"),
                          Bound{0, false}, Bound{100, false});
        } else if (*kind == "atr") {
            check_.keys(stop, path, {"kind", "period", "times"});
            check_.integer(check_.field(stop, path, "period"), child(path, "period"), 1,
                           kMaxPeriod);
            check_.number(check_.field(stop, path, "times"), child(path, "times"), Bound{0, false},
                          Bound{100, true});
        } else {
            check_.keys(stop, path, {"kind", "level"});
            price_level(check_.field(stop, path, "level"), child(path, "level"), false);
        }
    }

    void target(const json& target, const std::string& path) {
        if (!check_.object(target, path)) return;
        const auto kind =
            check_.choice(check_.field(target, path, "kind"), child(path, "kind"), kTargetKinds);
        if (!kind) return;
        if (*kind == "r") {
            check_.keys(target, path, {"kind", "times"});
            check_.number(check_.field(target, path, "times"), child(path, "times"),
                          Bound{0, false}, Bound{100, true});
        } else if (*kind == "percent") {
            check_.keys(target, path, {"kind", "percent"});
            check_.number(check_.field(target, path, "percent"), child(path, "percent"),
                          Bound{0, false}, Bound{1000, true});
        } else if (*kind == "level") {
            check_.keys(target, path, {"kind", "level"});
            price_level(check_.field(target, path, "level"), child(path, "level"), false);
        } else {
            check_.keys(target, path, {"kind", "line"});
            price_level(check_.field(target, path, "line"), child(path, "line"), true);
        }
    }

    // A price level: a price operand, or a bare price unless the level must follow the market.
    void price_level(const json* level, const std::string& path, bool must_move) {
        if (!level) return;
        // operand() reports its own faults, so an invalid unit ends here. A constant unit means
        // that the JSON value is a number, which makes the get<double>() below valid.
        const Unit unit = operand(*level, path);
        if (unit == Unit::invalid) return;
        if (unit == Unit::constant && must_move)
            check_.add(path, "Une ligne suivie est une valeur de marché, pas un nombre.");
        else if (unit == Unit::constant && level->get<double>() <= 0)
            check_.add(path, "Un prix est supérieur à 0.");
        else if (unit != Unit::constant && unit != Unit::price)
            check_.add(path, "Un niveau est un prix : " + unit_name(unit) + " ne convient pas.");
    }

    // Returns what the operand measures, or Unit::invalid once an issue has been recorded for it.
    // `ok` collects failures so that the remaining fields are still checked; allowed keys are
    // tested in each branch, because they depend on the indicator.
    Unit operand(const json& operand, const std::string& path) {
        if (operand.is_number()) {
            if (!check_.number(&operand, path, std::nullopt, std::nullopt)) return Unit::invalid;
            return Unit::constant;
        }
        // The equality is true when both keys are present or both absent, so exactly one of them
        // is required.
        if (!operand.is_object() || operand.contains("candle") == operand.contains("indicator")) {
            check_.add(path,
                       "Une valeur est un nombre, une donnée de bougie (candle) ou un indicateur "
                       "(indicator).");
            return Unit::invalid;
        }
        bool ok = true;
        // Wraps a check to note its failure and passes the result on. What is tested is whether
        // the optional holds a value, not the value itself.
        auto need = [&](auto result) {
            if (!result) ok = false;
            return result;
        };
        // The optional is tested, not the number in it, so "ago": 0 is valid.
        if (const json* ago = check_.field(operand, path, "ago", false);
            ago && !check_.integer(ago, child(path, "ago"), 0, kMaxAgo))
            ok = false;
        if (const json* tf = check_.field(operand, path, "timeframe", false)) {
            // The same timeframe as the strategy is allowed, only a shorter one is refused: 900000
            // ms is under the 3600000 ms of an hourly strategy. The dereference of intervalMs()
            // relies on the name having been picked from intervals().
            if (const auto name = need(check_.choice(tf, child(path, "timeframe"), intervals()));
                name && timeframe_ms_ && *intervalMs(*name) < *timeframe_ms_) {
                check_.add(child(path, "timeframe"),
                           "Une règle lit l'unité de temps de la stratégie ou une plus longue, pas "
                           "une plus courte.");
                ok = false;
            }
        }
        if (const json* times = check_.field(operand, path, "times", false);
            times &&
            !check_.number(times, child(path, "times"), Bound{0, false}, Bound{1000, true}))
            ok = false;
        if (operand.contains("candle")) {
            check_.keys(operand, path, {"candle", "ago", "timeframe", "times"});
            const auto field =
                check_.choice(&operand["candle"], child(path, "candle"), kCandleFields);
            // `ok` must be consulted here too, since this branch returns before the final test and
            // a bad "ago" or "times" would otherwise be lost.
            if (!field || !ok) return Unit::invalid;
            return *field == "volume" ? Unit::plain : Unit::price;
        }
        const auto name =
            check_.choice(&operand["indicator"], child(path, "indicator"), kIndicators);
        if (!name) return Unit::invalid;
        // Shared by the indicators that have a single "period"; `low` is the smallest length
        // accepted, and a failure clears `ok` through need().
        auto period = [&](int low) {
            need(check_.integer(check_.field(operand, path, "period"), child(path, "period"), low,
                                kMaxPeriod));
        };
        const std::string& n = *name;
        if (n == "sma" || n == "ema") {
            check_.keys(operand, path,
                        {"indicator", "period", "source", "ago", "timeframe", "times"});
            period(1);
            if (const json* source = check_.field(operand, path, "source", false))
                need(check_.choice(source, child(path, "source"), kPriceSources));
        } else if (n == "rsi") {
            check_.keys(operand, path, {"indicator", "period", "ago", "timeframe", "times"});
            period(2);
        } else if (n == "macd") {
            check_.keys(
                operand, path,
                {"indicator", "fast", "slow", "signal", "line", "ago", "timeframe", "times"});
            const auto fast = need(check_.integer(check_.field(operand, path, "fast"),
                                                  child(path, "fast"), 1, kMaxPeriod));
            // The minimum is 2 because the fast length is at least 1 and has to be smaller.
            const auto slow = need(check_.integer(check_.field(operand, path, "slow"),
                                                  child(path, "slow"), 2, kMaxPeriod));
            need(check_.integer(check_.field(operand, path, "signal"), child(path, "signal"), 1,
                                kMaxPeriod));
            need(check_.choice(check_.field(operand, path, "line"), child(path, "line"),
                               kMacdLines));
            // Compared only when both lengths are valid. 12 with 26 passes; 26 with 12, or two
            // equal lengths, is refused.
            if (fast && slow && *fast >= *slow) {
                check_.add(child(path, "fast"),
                           "La moyenne rapide (fast) est plus courte que la lente (slow).");
                ok = false;
            }
        } else if (n == "bollinger") {
            check_.keys(operand, path,
                        {"indicator", "period", "stdDev", "band", "ago", "timeframe", "times"});
            period(2);
            need(check_.number(check_.field(operand, path, "stdDev"), child(path, "stdDev"),
                               Bound{0, false}, Bound{10, true}));
            need(check_.choice(check_.field(operand, path, "band"), child(path, "band"), kBands));
        } else if (n == "donchian") {
            check_.keys(operand, path,
                        {"indicator", "period", "band", "ago", "timeframe", "times"});
            period(1);
            need(check_.choice(check_.field(operand, path, "band"), child(path, "band"), kBands));
        } else {  // atr, volume_sma, change
            // Also the place where a name newly added to kIndicators would land until it gets its
            // own branch, with only "period" required.
            check_.keys(operand, path, {"indicator", "period", "ago", "timeframe", "times"});
            period(1);
        }
        if (!ok) return Unit::invalid;
        if (n == "rsi" || n == "volume_sma") return Unit::plain;
        if (n == "change") return Unit::percent;
        // Moving averages, MACD, both channels and ATR count as prices, so they compare with a
        // candle's close and can serve as a level.
        return Unit::price;
    }

    Checker check_;
    // Length of the strategy's timeframe in milliseconds; empty while it is unknown or was
    // refused.
    std::optional<std::int64_t> timeframe_ms_;
};

}  // namespace

// The validator is a temporary that refers to `issues`, and it is gone before the list is
// returned. An empty list means that no problem was found.
std::vector<Issue> validate(const json& rules) {
    std::vector<Issue> issues;
    RulesValidator(issues).rules(rules);
    return issues;
}

}  // namespace tavro::rules
