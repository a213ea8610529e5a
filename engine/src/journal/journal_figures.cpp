#include "journal/journal_figures.h"

#include <cmath>
#include <optional>

namespace tavro::journal {
namespace {

using nlohmann::json;

// Inputs arrive as binary numbers; the figures are rounded to 8 decimals so that 1.1 − 1 gives
// 0.1 and not its binary neighbour.
double exact(long double v) { return static_cast<double>(std::round(v * 1e8L) / 1e8L); }

std::optional<long double> number(const TemplateVersion& v, const json& values, const char* role) {
    const auto* f = v.withRole(role);
    if (!f || f->archived) return std::nullopt;
    const auto found = values.find(f->id);
    if (found == values.end() || !found->is_number()) return std::nullopt;
    return found->get<long double>();
}

int direction(const TemplateVersion& v, const json& values) {
    const auto* f = v.withRole("side");
    if (!f) return 0;
    const auto found = values.find(f->id);
    if (found == values.end() || !found->is_string()) return 0;
    return sideDirection(*f, found->get<std::string>());
}

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

int sideDirection(const TemplateField& side, const std::string& valueId) {
    std::string word = valueId;
    if (side.options)
        for (const auto& o : *side.options)
            if (o.id == valueId) word = o.label;
    word = lower(word);
    if (word == "long" || word == "achat" || word == "buy") return 1;
    if (word == "short" || word == "vente" || word == "sell") return -1;
    if (lower(valueId) == "long") return 1;
    if (lower(valueId) == "short") return -1;
    return 0;
}

ComputedFigures computeFigures(const TemplateVersion& v, const json& values) {
    ComputedFigures out;
    const int dir = direction(v, values);
    const auto entry = number(v, values, "entry_price");
    const auto stop = number(v, values, "stop_price");
    const auto exit = number(v, values, "exit_price");
    const auto size = number(v, values, "size");
    const auto fees = number(v, values, "fees");
    const auto funding = number(v, values, "funding");
    const auto risk = number(v, values, "risk_amount");
    const auto pnl = number(v, values, "pnl");
    const bool costs = fees || funding;
    const long double cost = fees.value_or(0) + funding.value_or(0);

    const bool priced = dir != 0 && entry && exit;
    if (priced && stop && *entry != *stop) {
        const long double perUnitRisk = std::fabs(*entry - *stop);
        const long double move = dir * (*exit - *entry);
        out.r = exact(move / perUnitRisk);
        if (costs) {
            if (size && *size > 0)
                out.rNet = exact((move * *size - cost) / (perUnitRisk * *size));
            else if (risk && *risk > 0)
                out.rNet = exact(move / perUnitRisk - cost / *risk);
        }
    } else if (pnl && risk && *risk > 0) {
        out.r = exact(*pnl / *risk);
        if (costs) out.rNet = exact((*pnl - cost) / *risk);
    }
    if (priced && *entry != 0) out.resultPct = exact(dir * (*exit - *entry) / *entry * 100);

    const auto opened = number(v, values, "opened_at");
    const auto closed = number(v, values, "closed_at");
    if (opened && closed && *closed >= *opened)
        out.durationMs = static_cast<std::int64_t>(std::llround(*closed - *opened));
    return out;
}

}  // namespace tavro::journal
