/*
 * Measures one order against the user's limits and a snapshot of the account, and adds a refusal
 * for each rule it breaks instead of stopping at the first, so the user sees all the reasons
 * together. checkOrder reads nothing but its arguments, so the snapshot has to be fresh when it is
 * called. The stop, objective and notional rules all measure from referencePrice, which the caller
 * fills beforehand, with entryPrice giving the expected value.
 */
#include "execution/order_checks.h"

#include <algorithm>

#include "decimal/decimal_arithmetic.h"
#include "execution/limits.h"

namespace tavro::execution {

using decimal::compare;

// With a mid of 100, a long limit at 95 gives 95 and one at 105 gives 100; a short mirrors this,
// so 105 gives 105 and 95 gives 100.
Decimal entryPrice(const OrderRequest& o, const Decimal& mid) {
    if (o.orderType == OrderType::market || !o.limitPrice) return mid;
    const bool limitIsBetter = o.side == Side::long_ ? compare(*o.limitPrice, mid) < 0
                                                     : compare(*o.limitPrice, mid) > 0;
    return limitIsBetter ? *o.limitPrice : mid;
}

std::vector<Refusal> checkOrder(const Limits& l, const OrderRequest& o, const CheckState& s) {
    std::vector<Refusal> out;
    if (s.killSwitchActive)
        out.push_back({"kill_switch", "Arrêt d'urgence actif : aucun nouvel ordre ne part."});
    if (!s.toolsMatch)
        out.push_back({"tools_mismatch",
                       "Les outils du connecteur ne correspondent plus au contrat : aucun ordre ne part."});
    if (std::find(s.pendingMarkets.begin(), s.pendingMarkets.end(), o.market) != s.pendingMarkets.end())
        out.push_back({"market_pending", "Résultat inconnu sur " + o.market +
                                             " : relis le compte avant un nouvel ordre sur ce marché."});
    if (std::find(l.allowedMarkets.begin(), l.allowedMarkets.end(), o.market) == l.allowedMarkets.end())
        out.push_back({"market_not_allowed", o.market + " n'est pas dans tes marchés autorisés."});
    // The lower ceiling wins: a saved maximum of 25 still gives 10, and a saved 5 gives 5.
    const int ceiling = std::min(l.maxLeverage, hardMaxLeverage);
    if (o.leverage < 1 || o.leverage > ceiling)
        out.push_back({"leverage", "Levier ×" + std::to_string(o.leverage) + " hors de ton plafond ×" +
                                       std::to_string(ceiling) + "."});
    const bool isLong = o.side == Side::long_;
    if (!o.stopLoss) {
        if (l.requireStopLoss) out.push_back({"stop_required", "Stop obligatoire : tes garde-fous l'exigent."});
    } else {
        // A stop exactly at the reference price is refused too, since it would leave no distance
        // to the entry.
        const int c = compare(*o.stopLoss, s.referencePrice);
        if (isLong ? c >= 0 : c <= 0)
            out.push_back({"stop_wrong_side", isLong ? "Le stop d'un long doit être sous le prix d'entrée (" +
                                                           frenchDecimal(s.referencePrice) + ")."
                                                     : "Le stop d'un short doit être au-dessus du prix d'entrée (" +
                                                           frenchDecimal(s.referencePrice) + ")."});
    }
    if (o.takeProfit) {
        const int c = compare(*o.takeProfit, s.referencePrice);
        if (isLong ? c <= 0 : c >= 0)
            out.push_back({"take_profit_wrong_side",
                           "L'objectif doit être de l'autre côté du prix d'entrée, à l'opposé du stop."});
    }
    // The two scales added together hold the product exactly: 0.125 × 20.50 needs 3 + 2 = 5
    // digits. Past 18 digits the scale is capped.
    const auto notional =
        decimal::multiply(o.quantity, s.referencePrice, std::min(18, o.quantity.scale() + s.referencePrice.scale()));
    // A product that could not be computed counts as over the ceiling, while one equal to it
    // passes. Rescaling to 2 digits affects the message, not the comparison.
    if (!notional || compare(*notional, l.maxOrderNotional) > 0)
        out.push_back({"notional", "Montant " + (notional ? frenchDecimal(notional->rescaled(2).value_or(*notional)) : std::string("hors limites")) +
                                       " au-dessus de ton plafond par ordre (" + frenchDecimal(l.maxOrderNotional) + ")."});
    // An order on a market that is already open adds no new one, so this rule lets it through even
    // at the ceiling.
    if (!s.marketAlreadyOpen && s.openMarkets >= l.maxOpenPositions)
        out.push_back({"open_positions", "Déjà " + std::to_string(s.openMarkets) +
                                             " marché(s) ouvert(s) : le plafond de tes garde-fous."});
    // The count excludes this order, hence >=: with a ceiling of 5, five recent orders already
    // refuse the sixth.
    if (s.ordersLastMinute >= l.maxOrdersPerMinute)
        out.push_back({"rate", "Déjà " + std::to_string(s.ordersLastMinute) +
                                   " ordre(s) sur les 60 dernières secondes : le plafond de tes garde-fous."});
    if (s.dailyLoss && compare(*s.dailyLoss, l.maxDailyLoss) >= 0)
        out.push_back({"daily_loss", "Perte du jour " + frenchDecimal(*s.dailyLoss) + " : le plafond de " +
                                         frenchDecimal(l.maxDailyLoss) + " est atteint jusqu'à demain (jour UTC)."});
    return out;
}

}  // namespace tavro::execution
