/*
 * Turns the "settings" object of a request body into typed, bounded values, or refuses it with a
 * 422. A missing or non-object "settings" ends the reading at once. After that, the field readers
 * and the inline checks add to one shared issue list and the reading goes on, so a single answer
 * can report several bad fields. The list is checked once, after the last field, and the JSON that
 * reads back is built after that check.
 */
#include "traders/copylive/copylive_settings.h"

#include <algorithm>
#include <cmath>

#include "decimal/decimal.h"
#include "http/error.h"

namespace tavro::traders::copylive {
namespace {

using nlohmann::json;

std::string bounds(double lo, double hi) {
    auto t = [](double v) {
        // std::to_string writes six decimals, so 0.1 comes as "0.100000" and is cut to "0.1"; 90
        // is cut to "90." and then loses its point. The point stops the trimming, so the zeros of
        // 1000000 stay.
        auto s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    return "de " + t(lo) + " à " + t(hi);
}

struct Reader {
    const json& s;
    std::vector<http::Issue> issues;

    // An empty result means either an allowed absence or a refused value; the issue list alone
    // tells them apart. A JSON number is refused, since the amount must come as text.
    std::optional<double> decimalText(const char* key, double lo, double hi, bool nullable) {
        const auto it = s.find(key);
        if (it == s.end() || it->is_null()) {
            if (!nullable) issues.push_back({std::string("settings.") + key, "Champ obligatoire."});
            return std::nullopt;
        }
        const auto d = it->is_string() ? decimal::Decimal::parse(it->get<std::string>()) : std::nullopt;
        if (!d) {
            issues.push_back({std::string("settings.") + key, "Un nombre décimal en texte, par exemple \"10.5\"."});
            return std::nullopt;
        }
        // Units 105 with scale 1 give 10.5. Both bounds are accepted.
        const double v = static_cast<double>(d->units()) / std::pow(10.0, d->scale());
        if (v < lo || v > hi) {
            issues.push_back({std::string("settings.") + key, "Va " + bounds(lo, hi) + "."});
            return std::nullopt;
        }
        return v;
    }
    std::optional<int> integer(const char* key, int lo, int hi, bool nullable) {
        const auto it = s.find(key);
        if (it == s.end() || it->is_null()) {
            if (!nullable) issues.push_back({std::string("settings.") + key, "Champ obligatoire."});
            return std::nullopt;
        }
        // The JSON type decides, so 5.0 is refused where 5 passes. The range is checked in 64 bits
        // before the narrowing to int.
        if (!it->is_number_integer() || it->get<std::int64_t>() < lo || it->get<std::int64_t>() > hi) {
            issues.push_back({std::string("settings.") + key, "Un nombre entier " + bounds(lo, hi) + "."});
            return std::nullopt;
        }
        return it->get<int>();
    }
};

}  // namespace

Settings readSettings(const json& body) {
    static const json empty = json::object();
    const auto sit = body.find("settings");
    if (sit == body.end() || !sit->is_object())
        throw http::HttpError(422, "Réglages de la copie illisibles.", {{"settings", "Un objet attendu."}});
    Reader r{*sit, {}};
    Settings out;
    // The fallback only lets the reading continue: an empty result has already left an issue, so
    // the 1000 is never returned.
    out.capital = r.decimalText("capital", 1, 1'000'000, false).value_or(1000);
    const auto sizing = r.s.value("sizing", json()).is_string() ? r.s["sizing"].get<std::string>() : "";
    if (sizing != "proportional" && sizing != "fixed")
        r.issues.push_back({"settings.sizing", "« proportional » ou « fixed »."});
    out.proportional = sizing != "fixed";
    if (!out.proportional) out.fixedNotional = r.decimalText("fixedNotional", 10, 1'000'000, false).value_or(100);
    if (out.proportional) {
        const auto m = r.s.value("exposureMultiplier", json());
        const auto d = m.is_string() ? decimal::Decimal::parse(m.get<std::string>()) : std::nullopt;
        const double v = d ? static_cast<double>(d->units()) / std::pow(10.0, d->scale()) : 1.0;
        // These factors are exact in binary, so comparing with == holds: "0.50" gives 0.5. Any
        // other value, such as "3", and a missing one become 1 without an issue.
        out.multiplier = (v == 0.25 || v == 0.5 || v == 2) ? v : 1.0;
    }
    out.maxLeverage = r.integer("maxLeverage", 1, 100, true);
    const auto stop = r.s.value("protectiveStop", json());
    if (stop.is_null()) {
        // With no stop named, a stopLossPct decides: "5" alone selects percent, and neither field
        // selects liquidation.
        out.stop = r.s.value("stopLossPct", json()).is_null() ? Stop::liquidation : Stop::percent;
    } else if (stop == "none") {
        out.stop = Stop::none;
    } else if (stop == "liquidation") {
        out.stop = Stop::liquidation;
    } else if (stop == "percent") {
        out.stop = Stop::percent;
    } else {
        r.issues.push_back({"settings.protectiveStop", "« none », « liquidation » ou « percent »."});
    }
    // Must follow the choice of stop: the percentage is required for percent and ignored for the
    // others.
    if (out.stop == Stop::percent) out.stopLossPct = r.decimalText("stopLossPct", 0.1, 90, false);
    out.autoStopPct = r.decimalText("autoStopPct", 1, 100, true);
    out.maxOpenPositions = r.integer("maxOpenPositions", 1, 500, true);
    out.maxOrderNotional = r.decimalText("maxOrderNotional", 10, 1'000'000, true);
    out.maxPriceGapBps = r.integer("maxPriceGapBps", 1, 1000, true);
    out.maxDelaySeconds = r.integer("maxDelaySeconds", 1, 300, true);
    const auto ex = r.s.value("excludedMarkets", json::array());
    if (!ex.is_array() || ex.size() > 50 ||
        !std::all_of(ex.begin(), ex.end(), [](const json& m) { return m.is_string() && !m.get<std::string>().empty(); }))
        r.issues.push_back({"settings.excludedMarkets", "Une liste de 50 marchés au plus."});
    else
        for (const auto& m : ex) out.excludedMarkets.push_back(m.get<std::string>());
    // A missing key means true, but an explicit null is not a boolean and raises an issue.
    const auto take = r.s.value("takeOpenPositions", json(true));
    if (!take.is_boolean()) r.issues.push_back({"settings.takeOpenPositions", "Vrai ou faux."});
    out.takeOpenPositions = !take.is_boolean() || take.get<bool>();
    out.returnAfterMinutes = r.integer("returnAfterMinutes", 1, 10080, false).value_or(60);
    if (!r.issues.empty()) throw http::HttpError(422, "Réglages de la copie invalides.", r.issues);

    // Passes the client's value through unchanged, so "10.50" reads back as "10.50" rather than as
    // a rounded double; a missing key becomes null.
    const auto text = [&](const char* k) { return r.s.value(k, json()); };
    out.sent = {{"capital", text("capital")},
                {"sizing", out.proportional ? "proportional" : "fixed"},
                {"fixedNotional", out.proportional ? json("100") : text("fixedNotional")},
                {"exposureMultiplier", out.multiplier == 0.25 ? "0.25" : out.multiplier == 0.5 ? "0.5" : out.multiplier == 2 ? "2" : "1"},
                {"maxLeverage", out.maxLeverage ? json(*out.maxLeverage) : json(nullptr)},
                {"protectiveStop", out.stop == Stop::none ? "none" : out.stop == Stop::liquidation ? "liquidation" : "percent"},
                {"stopLossPct", out.stop == Stop::percent ? text("stopLossPct") : json(nullptr)},
                {"autoStopPct", text("autoStopPct")},
                {"maxOpenPositions", out.maxOpenPositions ? json(*out.maxOpenPositions) : json(nullptr)},
                {"maxOrderNotional", text("maxOrderNotional")},
                {"maxPriceGapBps", out.maxPriceGapBps ? json(*out.maxPriceGapBps) : json(nullptr)},
                {"maxDelaySeconds", out.maxDelaySeconds ? json(*out.maxDelaySeconds) : json(nullptr)},
                {"excludedMarkets", out.excludedMarkets},
                {"takeOpenPositions", out.takeOpenPositions},
                {"returnAfterMinutes", out.returnAfterMinutes}};
    (void)empty;
    return out;
}

}  // namespace tavro::traders::copylive
