/*
 * Reads, checks and writes the safeguard limits. A body sent by a user goes through readLimits,
 * which is strict and gathers the problems it finds into one error; stored limits go through
 * limitsFromJson, which falls back to the defaults for missing fields. limitsJson writes the form
 * both can read, so a new limit has to be added to all three and to the list of known keys.
 */
#include "execution/limits.h"

#include <algorithm>

#include "decimal/decimal_arithmetic.h"
#include "market/market_directory.h"

namespace tavro::execution {

using nlohmann::json;

// Filled by position, so the values follow the field order of Limits: daily loss 200, 3 positions,
// leverage 3, order notional 1000, 6 orders a minute. Swapping two int fields there would still
// compile and quietly swap their defaults.
Limits defaultLimits() {
    return Limits{*Decimal::parse("200"), 3, 3, *Decimal::parse("1000"), 6, true, {"BTC", "ETH"}};
}

// Returns the message to show, or nullopt when the text is acceptable. Only digits with at most
// one dot between them pass, so "-1", "1e3", ".5" and "5." are all refused.
std::optional<std::string> amountProblem(std::string_view t) {
    if (t.size() > 40) return "Nombre trop long : 40 caractères au plus.";
    const auto dot = t.find('.');
    const auto whole = t.substr(0, dot);
    const auto frac = dot == t.npos ? std::string_view() : t.substr(dot + 1);
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || (dot != t.npos && !digits(frac))) return "Un nombre décimal positif, par exemple 0.01.";
    // Leading zeros do not count towards the 18 digits: "000123" is measured as "123". The last
    // digit is kept, so "0" stays "0".
    auto significant = whole;
    while (significant.size() > 1 && significant.front() == '0') significant.remove_prefix(1);
    if (significant.size() > 18) return "Nombre trop grand : 18 chiffres au plus avant la virgule.";
    if (frac.size() > 18) return "Trop de décimales : 18 au plus.";
    const auto value = Decimal::parse(std::string(significant) + (dot == t.npos ? "" : "." + std::string(frac)));
    if (!value) return "Nombre trop grand : 18 chiffres au plus avant la virgule.";
    // Signs were refused above, so this is for zero, such as "0.00".
    if (value->units() <= 0) return "Un montant positif.";
    return std::nullopt;
}

// Records the problem under the field's key and returns nullopt, so the caller can go on and
// report other fields too. Extra leading zeros are dropped before parsing, but not the one before
// a dot: "007.5" becomes "7.5" and "00.5" becomes "0.5".
std::optional<Decimal> amountOf(std::string_view t, const char* key,
                                std::vector<http::Issue>& issues) {
    if (const auto problem = amountProblem(t)) {
        issues.push_back({key, *problem});
        return std::nullopt;
    }
    while (t.size() > 1 && t.front() == '0' && t[1] != '.') t.remove_prefix(1);
    return Decimal::parse(t);
}

namespace {

// A missing key, a wrong type and a number out of range all give nullopt, so the caller needs one
// message. 3.0 and "3" are refused, since neither is a JSON integer.
std::optional<int> integerIn(const json& body, const char* key, int lo, int hi) {
    const auto f = body.find(key);
    if (f == body.end() || !f->is_number_integer()) return std::nullopt;
    // Read as 64 bits before the range test; narrowing first could turn 4294967297 into 1 and let
    // it through.
    const auto v = f->get<std::int64_t>();
    if (v < lo || v > hi) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<Decimal> amountIn(const json& body, const char* key, std::vector<http::Issue>& issues) {
    const auto f = body.find(key);
    if (f == body.end() || !f->is_string()) {
        issues.push_back({key, "Un montant positif, écrit comme un texte décimal."});
        return std::nullopt;
    }
    // The temporary string lives until amountOf returns, which keeps the view passed to it valid.
    return amountOf(f->get<std::string>(), key, issues);
}

}  // namespace

// A body that is not an object stops at once with 400. Field problems are collected instead and
// thrown together as one 422.
Limits readLimits(const json& body) {
    std::vector<http::Issue> issues;
    if (!body.is_object()) throw http::HttpError(400, "Un objet JSON est attendu.");
    static const char* known[] = {"maxDailyLoss",       "maxOpenPositions", "maxLeverage",
                                  "maxOrderNotional",   "maxOrdersPerMinute", "requireStopLoss",
                                  "allowedMarkets"};
    for (const auto& [key, _] : body.items())
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return key == k; }) ==
            std::end(known))
            issues.push_back({key, "Clé inconnue : « " + key + " »."});
    Limits l;
    const auto daily = amountIn(body, "maxDailyLoss", issues);
    const auto notional = amountIn(body, "maxOrderNotional", issues);
    const auto positions = integerIn(body, "maxOpenPositions", 1, 20);
    if (!positions) issues.push_back({"maxOpenPositions", "Un nombre entier de 1 à 20."});
    const auto leverage = integerIn(body, "maxLeverage", 1, hardMaxLeverage);
    if (!leverage)
        issues.push_back({"maxLeverage", "Un nombre entier de 1 à " + std::to_string(hardMaxLeverage) + "."});
    const auto rate = integerIn(body, "maxOrdersPerMinute", 1, 60);
    if (!rate) issues.push_back({"maxOrdersPerMinute", "Un nombre entier de 1 à 60."});
    const auto stop = body.find("requireStopLoss");
    if (stop == body.end() || !stop->is_boolean())
        issues.push_back({"requireStopLoss", "Oui ou non."});
    const auto markets = body.find("allowedMarkets");
    if (markets == body.end() || !markets->is_array()) {
        issues.push_back({"allowedMarkets", "Une liste de marchés."});
    } else {
        for (const auto& m : *markets) {
            if (!m.is_string() || !market::findMarket(m.get<std::string>())) {
                issues.push_back({"allowedMarkets", "Marché inconnu : " + (m.is_string() ? m.get<std::string>() : m.dump()) + "."});
                continue;
            }
            // Repeats are dropped without an issue: BTC, BTC, ETH keeps two markets. The limit of
            // 20 below therefore applies to distinct markets.
            const auto code = m.get<std::string>();
            if (std::find(l.allowedMarkets.begin(), l.allowedMarkets.end(), code) == l.allowedMarkets.end())
                l.allowedMarkets.push_back(code);
        }
        if (l.allowedMarkets.empty()) issues.push_back({"allowedMarkets", "Garde au moins un marché."});
        if (l.allowedMarkets.size() > 20) issues.push_back({"allowedMarkets", "Au plus 20 marchés."});
    }
    // Each empty optional or unusable iterator above has added an issue, so the dereferences below
    // are valid only after this check. A new field must keep that pairing.
    if (!issues.empty()) throw http::HttpError(422, "Ces garde-fous ne conviennent pas.", issues);
    l.maxDailyLoss = *daily;
    l.maxOrderNotional = *notional;
    l.maxOpenPositions = *positions;
    l.maxLeverage = *leverage;
    l.maxOrdersPerMinute = *rate;
    l.requireStopLoss = stop->get<bool>();
    return l;
}

// Amounts are written as text, the form readLimits demands, so this output can be sent back as a
// body.
json limitsJson(const Limits& l) {
    return {{"maxDailyLoss", l.maxDailyLoss.text()},
            {"maxOpenPositions", l.maxOpenPositions},
            {"maxLeverage", l.maxLeverage},
            {"maxOrderNotional", l.maxOrderNotional.text()},
            {"maxOrdersPerMinute", l.maxOrdersPerMinute},
            {"requireStopLoss", l.requireStopLoss},
            {"allowedMarkets", l.allowedMarkets}};
}

// Starts from the defaults and overrides what is present, so limits stored before a field existed
// still load. An amount that does not parse keeps its default too.
Limits limitsFromJson(const json& s) {
    Limits l = defaultLimits();
    if (!s.is_object()) return l;
    if (auto d = Decimal::parse(s.value("maxDailyLoss", ""))) l.maxDailyLoss = *d;
    if (auto d = Decimal::parse(s.value("maxOrderNotional", ""))) l.maxOrderNotional = *d;
    l.maxOpenPositions = s.value("maxOpenPositions", l.maxOpenPositions);
    // The ceiling is applied again on loading, so a stored leverage above hardMaxLeverage comes
    // back as hardMaxLeverage.
    l.maxLeverage = std::min(s.value("maxLeverage", l.maxLeverage), hardMaxLeverage);
    l.maxOrdersPerMinute = s.value("maxOrdersPerMinute", l.maxOrdersPerMinute);
    l.requireStopLoss = s.value("requireStopLoss", l.requireStopLoss);
    // Replaces the default markets whole rather than adding to them, and does not look the names
    // up again.
    if (s.contains("allowedMarkets") && s["allowedMarkets"].is_array())
        l.allowedMarkets = s["allowedMarkets"].get<std::vector<std::string>>();
    return l;
}

}  // namespace tavro::execution
