/*
 * Reads the copy settings from a request body and writes them back as JSON. Reading checks every
 * field and gathers the problems instead of stopping at the first, then either throws them all in
 * one 422 error or returns complete settings. Both directions use the same keys.
 */
#include "traders/ghost/ghost_settings.h"

#include <algorithm>
#include <cmath>

#include "http/error.h"

namespace tavro::traders::ghost {
namespace {

using nlohmann::json;

// Returns the value only if it is a finite number within the bounds, both included; otherwise it
// records one issue and returns nothing. The type is tested before the read because `get<double>`
// throws on a string.
std::optional<double> number(const json& body, const char* key, double lo, double hi,
                             const char* what, std::vector<http::Issue>& issues) {
    const auto f = body.find(key);
    if (f == body.end() || !f->is_number() || !std::isfinite(f->get<double>())) {
        issues.push_back({key, std::string(what) + " doit être un nombre."});
        return std::nullopt;
    }
    const double v = f->get<double>();
    if (v < lo || v > hi) {
        issues.push_back({key, std::string(what) + " est hors de ses bornes."});
        return std::nullopt;
    }
    return v;
}

}  // namespace

// Exact, case-sensitive match.
bool GhostSettings::excludes(const std::string& coin) const {
    return std::find(excludedCoins.begin(), excludedCoins.end(), coin) != excludedCoins.end();
}

GhostSettings settingsFrom(const json& body) {
    std::vector<http::Issue> issues;
    GhostSettings s;
    const auto p = body.find("periodDays");
    // The value must be a JSON integer: 30.0 is refused although it equals 30.
    if (p == body.end() || !p->is_number_integer() ||
        std::find(std::begin(kPeriods), std::end(kPeriods), p->get<long long>()) == std::end(kPeriods))
        issues.push_back({"periodDays", "La période est de 30, 90, 180 ou 365 jours."});
    else
        s.periodDays = p->get<int>();
    if (auto v = number(body, "capital", 100, 10'000'000, "Le capital", issues)) s.capital = *v;
    const auto sizing = body.find("sizing");
    if (sizing == body.end() || !sizing->is_string() ||
        (*sizing != "proportional" && *sizing != "fixed"))
        issues.push_back({"sizing", "La taille est proportionnelle ou fixe."});
    else
        s.fixed = *sizing == "fixed";
    // Required and checked even when the sizing is proportional.
    if (auto v = number(body, "fixedNotional", 10, 1'000'000, "Le montant par trade", issues))
        s.fixedNotional = *v;
    if (auto v = number(body, "maxLeverage", 1, 50, "Le levier maximal", issues)) s.maxLeverage = *v;
    if (auto v = number(body, "delayS", 0, 600, "Le délai", issues)) s.delayS = *v;
    if (auto v = number(body, "slippageBps", 0, 500, "Le slippage", issues)) s.slippageBps = *v;
    const auto ex = body.find("excludedCoins");
    // The ceiling applies to the list as sent, before duplicates are dropped below.
    if (ex == body.end() || !ex->is_array() || ex->size() > kExcludedMax) {
        issues.push_back({"excludedCoins", "Au plus 50 actifs exclus."});
    } else {
        for (const auto& c : *ex) {
            // Length is counted in bytes. The first bad entry ends the loop, so a list gives at
            // most one issue.
            if (!c.is_string() || c.get_ref<const std::string&>().empty() ||
                c.get_ref<const std::string&>().size() > 40) {
                issues.push_back({"excludedCoins", "Actif exclu inattendu."});
                break;
            }
            if (!s.excludes(c.get<std::string>())) s.excludedCoins.push_back(c.get<std::string>());
        }
    }
    const auto stop = body.find("stopLossPct");
    // The key must be present: null means no automatic stop, while leaving it out is an error.
    if (stop == body.end()) {
        issues.push_back({"stopLossPct", "Le seuil d'arrêt doit être un nombre."});
    } else if (!stop->is_null()) {
        if (auto v = number(body, "stopLossPct", 1, 99, "Le seuil d'arrêt", issues)) s.stopLossPct = *v;
    }
    // Thrown only here, once every field has been seen, so half-filled settings never leave this
    // function.
    if (!issues.empty()) throw http::HttpError(422, "Ces réglages de copie ne conviennent pas.", issues);
    return s;
}

// Writes an absent stop as an explicit null, which the reader above requires.
json settingsJson(const GhostSettings& s) {
    return {{"periodDays", s.periodDays},
            {"capital", s.capital},
            {"sizing", s.fixed ? "fixed" : "proportional"},
            {"fixedNotional", s.fixedNotional},
            {"maxLeverage", s.maxLeverage},
            {"delayS", s.delayS},
            {"slippageBps", s.slippageBps},
            {"excludedCoins", s.excludedCoins},
            {"stopLossPct", s.stopLossPct ? json(*s.stopLossPct) : json(nullptr)}};
}

}  // namespace tavro::traders::ghost
