/*
 * Picks the share of capital risked and the leverage out of a part by looking for key words near
 * numbers. Percentages are scanned first and leverage second, so one part can yield both, and the
 * result tells whether anything was recorded.
 */
#include "strategies/agent/french_reader_risk.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

bool readRisk(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    bool found = false;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].number) continue;
        if (t[i + 1].text == "%") {
            // In "1 % du capital" the word "capital" lies within the four tokens after the sign,
            // so 1 is recorded; a bare "1 %" is left alone.
            const bool capital = has(t, i + 2, std::min(t.size(), i + 6),
                                     {"capital", "compte", "portefeuille", "bankroll"});
            const bool risk =
                has(t, 0, i, {"risque", "risquer", "risk", "risques", "risquant"}) ||
                has(t, i + 2, std::min(t.size(), i + 5), {"risque", "trade", "position"});
            if (capital || risk) {
                add(out, "risk", "Risque", std::string(p.text), numberJson(t[i].text));
                found = true;
            }
        }
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].text != "levier") continue;
        for (std::size_t j = i + 1; j < std::min(t.size(), i + 4); ++j)
            if (t[j].number) {
                add(out, "leverage", "Levier", std::string(p.text), numberJson(t[j].text));
                return true;
            }
    }
    return found;
}

}  // namespace tavro::agent::reader
