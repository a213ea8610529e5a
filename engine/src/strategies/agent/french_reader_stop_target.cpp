/*
 * Turns a part about a stop or a target into one finding whose value is a small JSON object tagged
 * with its kind. Both readers try distances first, such as a percentage, an ATR multiple or a
 * multiple of the risk, then fall back to a level or line read by operandAt. The loops stop once a
 * value is set, so the form tried earlier wins. When nothing is understood the finding is still
 * added, with a null value and a message for the trader.
 */
#include "strategies/agent/french_reader_stop_target.h"

#include "strategies/agent/french_reader_operand.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

void readStop(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    const auto n = t.size();
    json stop;
    std::string note;
    for (std::size_t i = 0; i < n && stop.is_null(); ++i) {
        if (t[i].text == "atr") {
            std::size_t j = i + 1;
            const auto period = numbersAfter(t, j, n, 1);
            json times;
            // Scans backwards for the nearest number before "atr": "2 x ATR(10)" gives times 2 and
            // period 10. The condition tests k before it decrements, so index 0 is visited and the
            // unsigned index does not wrap inside the body.
            for (std::size_t k = i; k-- > 0;)
                if (t[k].number) {
                    times = numberJson(t[k].text);
                    break;
                }
            if (period.empty()) note = "ATR sur 14 bougies, la période la plus courante.";
            if (times.is_null()) {
                times = 1;
                note += std::string(note.empty() ? "" : " ") + "1 × l'ATR, faute de multiple dit.";
            }
            stop = {{"kind", "atr"},
                    {"period", period.empty() ? json(14) : period[0]},
                    {"times", times}};
        }
    }
    for (std::size_t i = 0; i + 1 < n && stop.is_null(); ++i)
        if (t[i].number && t[i + 1].text == "%")
            stop = {{"kind", "percent"}, {"percent", numberJson(t[i].text)}};
    // "4 % sous le plus bas": a distance and a level, of which the rules take one.
    if (!stop.is_null())
        for (std::size_t i = 0; i < n; ++i)
            if (auto o = operandAt(t, i, n); o && o->value.is_object() &&
                                             o->value.value("candle", "") != "close" &&
                                             o->value.value("candle", "") != "volume" &&
                                             o->value.value("indicator", "") != "atr") {
                // The close, the volume and the ATR do not count as levels in this check, so "2 %
                // sous le prix" remains a distance.
                add(out, "stop", "Stop", std::string(p.text), nullptr,
                    "Tu donnes une distance et un niveau : dis-moi lequel fait ton stop.");
                return;
            }
    for (std::size_t i = 0; i < n && stop.is_null(); ++i) {
        if (oneOf(t[i].text, {"stop", "sl", "loss", "invalidation"})) continue;
        // A multiplied value, the close and the volume are passed over; the first other candle
        // field, indicator or plain number becomes the level.
        if (auto o = operandAt(t, i, n); o && o->value.is_object() && !o->value.contains("times") &&
                                         o->value.value("candle", "") != "close" &&
                                         o->value.value("candle", "") != "volume") {
            o->value.erase("ago");  // a stop is read at the signal's close, that candle included
            stop = {{"kind", "level"}, {"level", o->value}};
            note = o->note;
        } else if (o && o->value.is_number() && !o->percent)
            stop = {{"kind", "level"}, {"level", o->value}};
    }
    add(out, "stop", "Stop", std::string(p.text), stop,
        stop.is_null() ? "Je n'ai pas compris où tu places ton stop." : note);
}

void readTarget(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    const auto n = t.size();
    json target;
    std::string note;
    std::vector<double> ratio;  // "1:2" reads both numbers
    for (std::size_t i = 0; i + 1 < n && target.is_null(); ++i) {
        // The tokenizer splits "2R" into "2" and "r", which gives times 2.
        if (t[i].number && t[i + 1].text == "r")
            target = {{"kind", "r"}, {"times", numberJson(t[i].text)}};
        else if (t[i].number && seq(t, i + 1, {"fois", "le", "risque"}))
            target = {{"kind", "r"}, {"times", numberJson(t[i].text)}};
        else if (t[i].number && is(t, i + 1, ":") && i + 2 < n && t[i + 2].number) {
            // "1:3" sets risk against gain: 3 / 1 gives times 3, and both numbers are kept in
            // ratio.
            target = {{"kind", "r"},
                      {"times", json(std::stod(t[i + 2].text) / std::stod(t[i].text))}};
            ratio = {std::stod(t[i].text), std::stod(t[i + 2].text)};
        } else if (t[i].number && t[i + 1].text == "%")
            target = {{"kind", "percent"}, {"percent", numberJson(t[i].text)}};
    }
    for (std::size_t i = 0; i < n && target.is_null(); ++i) {
        if (oneOf(t[i].text, {"objectif", "cible", "tp", "target", "take", "profit"})) continue;
        auto o = operandAt(t, i, n);
        // A candle field is not taken as a target line; indicators have no "candle" key and pass.
        if (o && o->value.is_object() && o->value.value("candle", "") == "") {
            target = {{"kind", "line"}, {"line", o->value}};
            note = o->note;
        } else if (o && o->value.is_number() && !o->percent)
            target = {{"kind", "level"}, {"level", o->value}};
    }
    add(out, "target", "Objectif", std::string(p.text), target,
        target.is_null() ? "Je n'ai pas compris ton objectif." : note);
    // Must come right after add, since back() is the finding just pushed; the list is empty unless
    // a ratio was read.
    out.back().read = ratio;
}

}  // namespace tavro::agent::reader
