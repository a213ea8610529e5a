/*
 * Reads a maximum duration from a part: a number introduced by a duration word and followed by a
 * unit of candles, hours or days.
 */
#include "strategies/agent/french_reader_duration.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

// Looks at the two tokens before the number. In "bougies de 15 minutes" the "de" introduces a
// candle size, so it doesn't count by itself.
bool durationWordBefore(const Toks& t, std::size_t i) {
    for (std::size_t k = i >= 2 ? i - 2 : 0; k < i; ++k)
        if (oneOf(t[k].text, {"apres", "bout", "pendant", "dans", "max", "maximum", "maximale",
                              "durant", "depuis", "moins", "plus", "de"}) &&
            !(t[k].text == "de" && k > 0 &&
              oneOf(t[k - 1].text, {"bougies", "bougie", "chandeliers", "unite", "temps"})))
            return true;
    return false;
}

bool readDuration(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].number || !durationWordBefore(t, i)) continue;
        const auto& u = t[i + 1].text;
        std::string unit;
        if (oneOf(u, {"bougies", "bougie", "barres", "chandeliers"}))
            unit = "candles";
        else if (oneOf(u, {"heures", "heure", "h"}))
            unit = "hours";
        else if (oneOf(u, {"jours", "jour", "j"}))
            unit = "days";
        // The unit must come directly after the number; otherwise a later number may still fit.
        // "Au bout de 48 bougies" gives 48 under "candles", and the first match ends the search.
        if (unit.empty()) continue;
        add(out, "duration", "Durée maximale", std::string(p.text),
            json{{unit, numberJson(t[i].text)}});
        return true;
    }
    return false;
}

}  // namespace tavro::agent::reader
