/*
 * Finds the candle interval a part names and writes it in the rules' short form. readTimeframe
 * first looks for a number next to a unit and passes it to intervalOf, which normalises it and
 * checks it against the rules; words such as "daily" are tried only if that finds nothing. At most
 * one timeframe is added per part.
 */
#include "strategies/agent/french_reader_interval.h"

#include "rules/intervals.h"
#include "strategies/agent/french_reader_duration.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

std::string intervalOf(double n, string_view unit) {
    // Zero, negative and fractional counts have no interval.
    if (n <= 0 || n != static_cast<long>(n)) return {};
    auto v = static_cast<long>(n);
    std::string u;
    if (oneOf(unit, {"m", "min", "mn", "minute", "minutes"}))
        u = "m";
    else if (oneOf(unit, {"h", "heure", "heures", "hr"}))
        u = "h";
    else if (oneOf(unit, {"d", "j", "jour", "jours", "day"}))
        u = "d";
    else if (oneOf(unit, {"w", "semaine", "semaines", "sem"}))
        u = "w";
    else
        return {};
    // Minutes go first so that they can carry through: 1440 minutes become 24h, then 1d, while 90
    // stays 90m. Days are not turned into weeks.
    if (u == "m" && v % 60 == 0) v /= 60, u = "h";
    if (u == "h" && v % 24 == 0) v /= 24, u = "d";
    const auto text = std::to_string(v) + u;
    return rules::intervalMs(text) ? text : std::string();
}

// `used` needs one entry per token, as it is indexed in step with them.
void readTimeframe(const Part& p, const std::vector<bool>& used, std::vector<Finding>& out) {
    const auto& t = p.toks;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (used[i]) continue;
        std::string tf;
        std::size_t first = i, last = i + 1;
        if (t[i].number && !used[i + 1]) {
            const bool compact = t[i + 1].attached && t[i + 1].text.size() <= 3;
            const bool introduced =
                i > 0 && oneOf(t[i - 1].text, {"en", "bougies", "bougie", "ut", "chandeliers",
                                               "timeframe", "tf", "graphique"});
            const bool unitOfTime = i > 1 && seq(t, i - 2, {"temps", "de"});
            // "4h" written in one piece counts unless a duration word comes before it, as in
            // "apres 4h". With "en" or "bougies" just before the number, it is an interval
            // whatever else precedes it.
            if ((compact && !durationWordBefore(t, i)) || introduced || unitOfTime ||
                (!durationWordBefore(t, i) && i > 0 && t[i - 1].text == "de" && i > 1 &&
                 oneOf(t[i - 2].text, {"bougies", "chandeliers"})))
                tf = intervalOf(std::stod(t[i].text), t[i + 1].text);
            if (!tf.empty() && i > 0 && oneOf(t[i - 1].text, {"en", "ut"})) first = i - 1;
        } else if (!t[i].number && t[i + 1].number && t[i + 1].attached &&
                   oneOf(t[i].text, {"h", "m", "d", "w"})) {
            // The reversed form, "H1" or "M15": the letter comes first and the number is attached
            // to it.
            tf = intervalOf(std::stod(t[i + 1].text), t[i].text);
        }
        if (tf.empty()) continue;
        add(out, "timeframe", "Unité de temps", span(p.text, t, first, last), tf);
        return;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& w = t[i].text;
        std::string tf;
        if (oneOf(w, {"horaire", "horaires"}))
            tf = "1h";
        else if (oneOf(w, {"journalier", "journaliere", "journalieres", "journaliers", "daily",
                           "quotidien", "quotidienne", "quotidiennes"}))
            tf = "1d";
        else if (oneOf(w, {"hebdo", "hebdomadaire", "hebdomadaires", "weekly"}))
            tf = "1w";
        if (tf.empty()) continue;
        add(out, "timeframe", "Unité de temps", span(p.text, t, i, i), tf);
        return;
    }
}

}  // namespace tavro::agent::reader
