/*
 * Compares the numbers and indicator names in a part's tokens with those its findings account for.
 * keepOnlyWhatIsRead collects the latter from the findings' values, declared numbers and, for some
 * slots, their words, then replaces the findings by a single "unsupported" one if a token is left
 * over. It must run once the part's findings are in and before the next part adds its own, since
 * everything from `before` on is taken as belonging to this part.
 */
#include "strategies/agent/french_reader_coverage.h"

#include <cctype>

#include "strategies/agent/french_reader_judgement.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;
namespace {

const std::initializer_list<string_view> kIndicatorNames = {"rsi",   "sma",    "ema",  "mm",
                                                            "mma",   "mme",    "macd", "bollinger",
                                                            "bande", "bandes", "atr",  "donchian"};

// Brings synonyms to one name so that "mm" in the text matches an "sma" in a value. Other words
// come back unchanged.
std::string indicatorOf(string_view word) {
    if (oneOf(word, {"bande", "bandes"})) return "bollinger";
    if (oneOf(word, {"sma", "mm", "mma"})) return "sma";
    if (oneOf(word, {"ema", "mme"})) return "ema";
    return std::string(word);
}

// Walks objects and arrays down to their leaves; keys are not looked at, so a number counts only
// as a value.
void numbersOf(const json& v, std::vector<double>& out) {
    if (v.is_number()) {
        out.push_back(v.get<double>());
    } else if (v.is_string()) {
        // An interval ("4h") holds its number.
        const auto& text = v.get_ref<const std::string&>();
        std::size_t k = 0;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
        // "15m" gives 15. Text without leading digits, or with more than five, gives nothing.
        if (k > 0 && k < 6) out.push_back(std::stod(text.substr(0, k)));
    } else if (v.is_structured()) {
        for (const auto& x : v) numbersOf(x, out);
    }
}

void indicatorsOf(const json& v, std::vector<std::string>& out) {
    if (!v.is_structured()) return;
    if (v.is_object()) {
        if (v.contains("indicator") && v["indicator"].is_string())
            out.push_back(v["indicator"].get<std::string>());
        // An ATR given as a "kind" has no "indicator" key, so without this its name in the text
        // would be reported as missed.
        if (v.value("kind", "") == "atr") out.push_back("atr");
    }
    for (const auto& x : v) indicatorsOf(x, out);
}

}  // namespace

// The numbers and indicator names of a piece that none of its findings accounts for: they are
// named as not understood, and what the piece would have written is not kept, so no rule stands
// on a reading that left something out.
void keepOnlyWhatIsRead(const Part& p, std::vector<Finding>& out, std::size_t before) {
    std::vector<double> numbers;
    std::vector<std::string> indicators;
    for (auto i = before; i < out.size(); ++i) {
        const auto& f = out[i];
        numbersOf(f.value, numbers);
        indicatorsOf(f.value, indicators);
        numbers.insert(numbers.end(), f.read.begin(), f.read.end());
        // The values of these slots may not hold the figures as they were said: "60 minutes"
        // becomes "1h", which yields 1, and only the words give back the 60.
        if (oneOf(f.slot, {"timeframe", "duration", "judgment", "unsupported", "market"}))
            for (const auto& tok : tokenize(f.words)) {
                if (tok.number) numbers.push_back(std::stod(tok.text));
                indicators.push_back(indicatorOf(tok.text));
            }
    }
    std::vector<std::string> missed;
    for (const auto& tok : p.toks) {
        // A value is matched, not its position: one 14 in the findings accounts for every 14 in
        // the part.
        const bool number = tok.number && std::find(numbers.begin(), numbers.end(),
                                                    std::stod(tok.text)) == numbers.end();
        const bool indicator =
            (oneOf(tok.text, kIndicatorNames) &&
             std::find(indicators.begin(), indicators.end(), indicatorOf(tok.text)) ==
                 indicators.end()) ||
            (unknownIndicator(tok.text) &&
             std::find(indicators.begin(), indicators.end(), tok.text) == indicators.end());
        if (!number && !indicator) continue;
        const auto words = "« " + std::string(p.text.substr(tok.begin, tok.end - tok.begin)) + " »";
        if (std::find(missed.begin(), missed.end(), words) == missed.end()) missed.push_back(words);
    }
    if (missed.empty()) return;
    // The survivors are moved out before the resize destroys the rest, and go back after the
    // "unsupported" finding.
    std::vector<Finding> kept;
    for (auto i = before; i < out.size(); ++i)
        if (oneOf(out[i].slot, {"market", "timeframe"})) kept.push_back(std::move(out[i]));
    out.resize(before);
    std::string list;
    // Three items read "a, b et c", two read "a et b".
    for (std::size_t i = 0; i < missed.size(); ++i)
        list += (i == 0 ? "" : i + 1 == missed.size() ? " et " : ", ") + missed[i];
    add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr,
        "Je n'ai pas compris ce que " + list + (missed.size() > 1 ? " veulent" : " veut") +
            " dire ici : je n'en écris aucune règle, redis-le autrement.");
    for (auto& f : kept) out.push_back(std::move(f));
}

}  // namespace tavro::agent::reader
