/*
 * Works out an entry's figures in exact decimals and turns them into doubles at the very end.
 * computeFigures finds its inputs through the template's roles, where number gives nothing for a
 * missing or unusable value. That emptiness passes through sum, difference and ratio, so a figure
 * lacking an input stays unset instead of becoming zero. Division happens in ratio alone, which
 * keeps rounding to a single step per figure.
 */
#include "journal/journal_figures.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "decimal/decimal_arithmetic.h"

namespace tavro::journal {
namespace {

using decimal::Decimal;
using nlohmann::json;

// Figures are rounded once, half away from zero, to this many decimals.
constexpr int kFigureScale = 8;

// A JSON number as the exact decimal its shortest text writes: 1.1 is 11 × 10^-1, not its
// binary neighbour. Texts with an exponent are written out in plain digits first.
std::optional<Decimal> exactNumber(const json& n) {
    // Integers skip the text route. An unsigned value above INT64_MAX would turn negative in the
    // cast, so it counts as no number.
    if (n.is_number_integer()) {
        if (n.is_number_unsigned() && n.get<std::uint64_t>() > INT64_MAX) return std::nullopt;
        return Decimal(n.get<std::int64_t>(), 0);
    }
    const std::string text = n.dump();
    const auto e = text.find_first_of("eE");
    std::string mantissa = text.substr(0, e);
    int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    const auto dot = mantissa.find('.');
    std::string digits = mantissa;
    int point = static_cast<int>(mantissa.size());
    if (dot != std::string::npos) {
        digits.erase(dot, 1);
        point = static_cast<int>(dot);
    }
    // The exponent just moves the decimal point. For 1.5e-07 the digits are "15" and the point
    // goes from 1 to -6.
    point += exponent;
    if (point < 0) {
        // Six zeros are put in front, "15" becomes "00000015", and the result reads 0.00000015.
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    // The opposite case: 2.5e+16 puts the point at 17, so "25" is padded with zeros to 17 digits.
    if (point > static_cast<int>(digits.size())) digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    std::string plain = digits.substr(0, static_cast<std::size_t>(point));
    std::string frac = digits.substr(static_cast<std::size_t>(point));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    // With the point at 0 there is no whole part, and a zero stands in for it before the text is
    // parsed.
    if (plain.empty()) plain = "0";
    auto parsed = Decimal::parse((negative ? "-" : "") + plain + (frac.empty() ? "" : "." + frac));
    if (!parsed) return std::nullopt;
    return parsed->trimmed();
}

// The product at the finest scale that still fits 64-bit units: exact for every value a journal
// holds, rounded only past 18 decimals or for magnitudes no market reaches.
std::optional<Decimal> product(const Decimal& a, const Decimal& b) {
    int scale = a.scale() + b.scale();
    if (scale > Decimal::maxScale) scale = Decimal::maxScale;
    // The first try keeps the decimals of both factors, up to the maximum scale. Each failed try
    // gives up one decimal, and if scale 0 fails too there is no result.
    for (; scale >= 0; --scale)
        if (auto p = decimal::multiply(a, b, scale)) return p->trimmed();
    return std::nullopt;
}

// Empty when either side is missing or the addition itself gives no result, so callers can chain
// without checking in between.
std::optional<Decimal> sum(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
    if (!a || !b) return std::nullopt;
    auto s = decimal::add(*a, *b);
    return s ? std::optional(s->trimmed()) : std::nullopt;
}

std::optional<Decimal> difference(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
    if (!a || !b) return std::nullopt;
    return sum(a, decimal::negate(*b));
}

// a / b rounded once to the figure scale. The divisor's scale is brought within what the
// quotient's wide arithmetic holds by widening the dividend, which stays exact.
std::optional<double> ratio(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
    if (!a || !b || decimal::isZero(*b)) return std::nullopt;
    Decimal n = a->trimmed();
    const Decimal d = b->trimmed();
    // Keeps 8 plus the divisor's scale less the dividend's scale at 18 or below. With a dividend
    // of scale 0 and a divisor of scale 12 the excess is 2, so the dividend is rewritten at scale
    // 2.
    const int excess = kFigureScale + d.scale() - n.scale() - 18;
    if (excess > 0) {
        auto widened = n.rescaled(n.scale() + excess);
        if (!widened) return std::nullopt;
        n = *widened;
    }
    const auto q = decimal::divide(n, d, kFigureScale);
    if (!q) return std::nullopt;
    return std::strtod(q->text().c_str(), nullptr);
}

// An archived field no longer feeds the figures, even if the entry still holds a value for it.
std::optional<Decimal> number(const TemplateVersion& v, const json& values, const char* role) {
    const auto* f = v.withRole(role);
    if (!f || f->archived) return std::nullopt;
    const auto found = values.find(f->id);
    if (found == values.end() || !found->is_number()) return std::nullopt;
    return exactNumber(*found);
}

// A missing side gives 0, which computeFigures takes as "no direction" and so skips the
// price-based figures.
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

// Guards the size and risk amounts that end up in a denominator: missing, zero and negative values
// all fail.
bool positive(const std::optional<Decimal>& d) {
    return d && !decimal::isZero(*d) && !decimal::isNegative(*d);
}

}  // namespace

// The option's label is tried before its id, since the label is what the user reads: id "long"
// labelled "Vente" gives -1. A label that matches no word, such as "Haussier", falls back to the
// id, so "long" then gives 1.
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
    // One known cost is enough, the other counting as zero. With neither known, costs is false and
    // rNet stays unset.
    const auto cost = sum(fees.value_or(Decimal()), funding.value_or(Decimal()));

    const bool priced = dir != 0 && entry && exit;
    std::optional<Decimal> move;
    if (priced) {
        move = difference(exit, entry);
        // A short gains when the price falls: entry 100 and exit 90 give -10, turned into 10.
        if (move && dir < 0) move = decimal::negate(*move);
    }
    // A stop equal to the entry means no risk per unit and nothing to divide by, so that case goes
    // on to the result and risk amounts below.
    if (priced && stop && decimal::compare(*entry, *stop) != 0) {
        auto perUnitRisk = difference(entry, stop);
        if (perUnitRisk && decimal::isNegative(*perUnitRisk)) perUnitRisk = decimal::negate(*perUnitRisk);
        out.r = ratio(move, perUnitRisk);
        if (costs) {
            if (positive(size)) {
                const auto gross = move ? product(*move, *size) : std::nullopt;
                const auto riskAmount = perUnitRisk ? product(*perUnitRisk, *size) : std::nullopt;
                // Long from 100 to 110 with a stop at 95, size 4 and costs of 2: gross 40, risk
                // 20, so r is 2 and rNet is (40 - 2) / 20 = 1.9.
                out.rNet = ratio(difference(gross, cost), riskAmount);
            } else if (positive(risk)) {
                // move / perUnitRisk − cost / risk over one denominator, so only the end rounds.
                const auto a = move ? product(*move, *risk) : std::nullopt;
                // With a move of 10, a unit risk of 5, a risk amount of 50 and costs of 5: (500 -
                // 25) / 250 = 1.9, the same as 2 - 0.1.
                const auto b = (cost && perUnitRisk) ? product(*cost, *perUnitRisk) : std::nullopt;
                const auto d = perUnitRisk ? product(*perUnitRisk, *risk) : std::nullopt;
                out.rNet = ratio(difference(a, b), d);
            }
        }
    } else if (pnl && positive(risk)) {
        // The result is taken as gross, costs coming off for rNet: 120 over a risk of 50 is 2.4,
        // and with fees of 20 it is 2.
        out.r = ratio(pnl, risk);
        if (costs) out.rNet = ratio(difference(pnl, cost), risk);
    }
    // Needs no stop. Multiplying by 100 before dividing means the eight decimals apply to the
    // percentage itself.
    if (priced && !decimal::isZero(*entry))
        out.resultPct = ratio(move ? product(*move, Decimal(100, 0)) : std::nullopt, entry);

    const auto opened = number(v, values, "opened_at");
    const auto closed = number(v, values, "closed_at");
    // Equal times give a duration of 0; a closing before the opening leaves it unset.
    if (opened && closed && decimal::compare(*closed, *opened) >= 0)
        if (const auto span = difference(closed, opened))
            if (const auto ms = span->rescaled(0)) out.durationMs = ms->units();
    return out;
}

}  // namespace tavro::journal
