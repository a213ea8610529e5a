/*
 * Turns the JSON body of an order into an OrderRequest. Field problems are gathered in one list
 * and thrown together as a single 422 at the end, so a form can mark several fields at once. Only
 * the shape of the order is judged here; the user's limits and the account's state belong to
 * checkOrder.
 */
#include "execution/order_request.h"

#include <algorithm>

#include "execution/limits.h"
#include "http/error.h"
#include "market/market_directory.h"

namespace tavro::execution {

using nlohmann::json;

namespace {

// A positive decimal text, or null when not required.
std::optional<Decimal> positiveAmount(const json& body, const char* key, bool required,
                                      std::vector<http::Issue>& issues, const char* missing) {
    // An absent key and an explicit null mean the same: an issue if the field is required,
    // otherwise no amount.
    const auto f = body.find(key);
    if (f == body.end() || f->is_null()) {
        if (required) issues.push_back({key, missing});
        return std::nullopt;
    }
    // A JSON number such as 0.01 is refused as well: it would be read as a binary floating-point
    // value, while a string keeps the digits typed.
    if (!f->is_string()) {
        issues.push_back({key, missing});
        return std::nullopt;
    }
    return amountOf(f->get<std::string>(), key, issues);
}

}  // namespace

OrderRequest readOrderRequest(const json& body) {
    std::vector<http::Issue> issues;
    static const char* known[] = {"connector", "market",   "side",     "quantity", "leverage",
                                  "orderType", "limitPrice", "stopLoss", "takeProfit"};
    // Unknown keys are refused rather than skipped: a misspelt stopLoss would otherwise let the
    // order go on without its stop.
    for (const auto& [key, _] : body.items())
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return key == k; }))
            issues.push_back({key, "Clé inconnue : « " + key + " »."});
    OrderRequest o;
    o.connector = body.value("connector", std::string("simulator"));
    if (o.connector != "simulator" && o.connector != "zivav")
        issues.push_back({"connector", "Connecteur inconnu : « " + o.connector + " »."});
    o.market = body.contains("market") && body["market"].is_string() ? body["market"].get<std::string>() : "";
    if (!market::findMarket(o.market)) issues.push_back({"market", "Marché inconnu."});
    const auto side = body.contains("side") && body["side"].is_string() ? readSide(body["side"].get<std::string>())
                                                                       : std::nullopt;
    if (!side) issues.push_back({"side", "Le sens est long ou short."});
    else o.side = *side;
    const auto quantity = positiveAmount(body, "quantity", true, issues, "Indique une quantité positive, par exemple 0,01.");
    const auto lev = body.find("leverage");
    // The upper bound keeps the cast to int in range; the real leverage ceiling is applied later
    // by checkOrder.
    if (lev == body.end() || !lev->is_number_integer() || lev->get<std::int64_t>() < 1 ||
        lev->get<std::int64_t>() > 999'999)
        issues.push_back({"leverage", "Le levier est un nombre entier à partir de 1."});
    else o.leverage = static_cast<int>(lev->get<std::int64_t>());
    const auto type = body.contains("orderType") && body["orderType"].is_string()
                          ? readOrderType(body["orderType"].get<std::string>())
                          : std::nullopt;
    if (!type) issues.push_back({"orderType", "Le type est market ou limit."});
    else o.orderType = *type;
    // An unreadable type compares unequal to limit, so a missing limit price is not reported on
    // top of the type's own issue.
    const bool limit = type == OrderType::limit;
    o.limitPrice = positiveAmount(body, "limitPrice", limit, issues, "Indique le prix limite, un nombre positif.");
    if (!limit && o.limitPrice) issues.push_back({"limitPrice", "Un prix limite ne va qu'avec un ordre limite."});
    o.stopLoss = positiveAmount(body, "stopLoss", false, issues, "Le stop doit être un prix positif.");
    o.takeProfit = positiveAmount(body, "takeProfit", false, issues, "L'objectif doit être un prix positif.");
    if (!issues.empty()) throw http::HttpError(422, "Cet ordre ne peut pas partir tel quel.", issues);
    // Must stay after the throw: a quantity that is missing or does not read has left an issue, so
    // the optional holds a value here.
    o.quantity = *quantity;
    return o;
}

}  // namespace tavro::execution
