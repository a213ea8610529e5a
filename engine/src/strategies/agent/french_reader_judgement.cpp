/*
 * Holds the word lists that tell judgement, unsupported indicators and method talk apart, and
 * cleans a trader's phrase for use as a judgement line.
 */
#include "strategies/agent/french_reader_judgement.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;
namespace {

// Singular and plural are separate entries, written in lower case without accents; a new word
// needs each of its forms.
const std::initializer_list<string_view> kJudgmentWords = {
    "jugement",   "juge",         "avis",       "feeling",    "intuition",   "contexte",  "semble",
    "annonce",    "annonces",     "news",       "actualite",  "actu",        "fed",       "cpi",
    "fomc",       "support",      "supports",   "resistance", "resistances", "structure", "figure",
    "divergence", "confirmation", "chandelier", "sentiment",  "tendance",    "ressens",   "sens",
    "propre",     "accumulation", "liquidite",  "range",      "zone",        "zones",     "biais"};

// keepOnlyWhatIsRead reports these names when no finding accounts for them, so a name given
// support in the rules should leave this list.
const std::initializer_list<string_view> kUnknownIndicators = {
    "ichimoku", "fibonacci", "fibo",    "vwap",    "stochastique", "stoch",
    "obv",      "pivot",     "pivots",  "heikin",  "supertrend",   "parabolic",
    "cci",      "adx",       "keltner", "williams"};

const std::initializer_list<string_view> kMethodWords = {
    "entre",  "entrer",     "entree", "entrees", "position", "trade",
    "signal", "indicateur", "sortie", "sortir",  "sors"};

}  // namespace

bool judgmentWord(string_view w) { return oneOf(w, kJudgmentWords); }
bool unknownIndicator(string_view w) { return oneOf(w, kUnknownIndicators); }
bool methodWord(string_view w) { return oneOf(w, kMethodWords); }

std::string judgmentText(std::string words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Each guillemet is two bytes in UTF-8: this skips one and the loop's own step the other.
        if (words.compare(i, 2, "«") == 0 || words.compare(i, 2, "»") == 0) {
            ++i;
            continue;
        }
        // Line breaks become spaces, not nothing, so the words around them don't run together;
        // those at the ends are left to the trim below.
        if (words[i] == '\n' || words[i] == '\r') words[i] = ' ';
        out += words[i];
    }
    out = trimmed(out);
    if (out.size() > 480) out.resize(480);
    return out;
}

}  // namespace tavro::agent::reader
