/*
 * Turns a finished replay into the JSON the interface reads, without running any simulation
 * itself. The main record joins the trader's account, the copy's and the ideal copy's, and takes
 * its cost estimate, rule breaches and fact sentences from the helpers above it. The chart record
 * regroups the same trades by coin. The review is built last, from the main record alone, so its
 * figures repeat those already stored. Trades and copy legs are paired by position, so both lists
 * must keep the same order and length.
 */
#include "traders/ghost/ghost_result.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "traders/french_number.h"

namespace tavro::traders::ghost {
namespace {

using nlohmann::json;

// Target size of a curve; the forced last point can bring it to 3001.
constexpr std::size_t kCurvePoints = 3000;
constexpr int kErrorsListed = 5;

json nullable(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

// Thins a long curve by keeping one point in every step, with the step rounded up. For 7001 points
// the step is (7001 + 2999) / 3000 = 3: indices 0, 3, ... 6999 stay, then 7000 is added because
// the last point must show the final return. A curve of 3000 points or fewer passes whole.
json curveJson(const std::vector<std::pair<std::int64_t, double>>& curve) {
    json out = json::array();
    const std::size_t step = curve.size() > kCurvePoints ? (curve.size() + kCurvePoints - 1) / kCurvePoints : 1;
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (i % step == 0 || i + 1 == curve.size()) out.push_back({curve[i].first, curve[i].second});
    return out;
}

// Takes a fraction, not a percentage. Only a strictly positive value gets the plus sign, so zero
// is written bare.
std::string signedPct(double fraction, int decimals) {
    return (fraction > 0 ? "+" : "") + frenchPercent(fraction, decimals);
}

// Cents are shown only below 100 dollars in absolute value. The no-break space keeps the sign on
// the same line as its amount.
std::string dollars(double v) { return frenchNumber(v, std::abs(v) < 100 ? 2 : 0) + "\u00a0$"; }

// Returns positions in the input list, the same numbers as `n` in the trade rows, so the interface
// can link a rule to its trades.
std::vector<int> numbersWhere(const std::vector<Trade>& trades, const auto& keep) {
    std::vector<int> out;
    for (std::size_t i = 0; i < trades.size(); ++i)
        if (keep(trades[i])) out.push_back(static_cast<int>(i));
    return out;
}

// Fixed rules over the trader's own trades of the period, never the copy's.
json errorsJson(const ReplayInput& in) {
    const auto& trades = in.trades;
    json out = json::array();
    // A rule that caught no trade leaves no entry. Entries keep the order of the calls below, so
    // with a lower ceiling the later rules would be the ones dropped.
    const auto add = [&](const char* kind, const char* label, const std::string& detail,
                         const std::vector<int>& numbers) {
        if (numbers.empty() || static_cast<int>(out.size()) >= kErrorsListed) return;
        out.push_back({{"kind", kind}, {"label", label}, {"detail", detail}, {"trades", numbers}});
    };
    // A trade closing exactly at the end counts as still open, as in the trade rows and the chart.
    const auto closed = [&](const Trade& t) { return t.closeMs < in.endMs; };

    const auto liquidated = numbersWhere(trades, [&](const Trade& t) { return closed(t) && t.liquidated; });
    add("liquidation", "Positions liquidées",
        counted(static_cast<long long>(liquidated.size()), "position liquidée", "positions liquidées") +
            " sur la période (règle : une position liquidée perd sa marge).",
        liquidated);

    // The equity test keeps out trades without a known account size, for which a threshold of zero
    // would flag every loss. On an account of 5,000 at the open, a loss of 600 is flagged and one
    // of 400 is not.
    const auto heavy = numbersWhere(trades, [&](const Trade& t) {
        return closed(t) && t.equityAtOpen > 0 && t.pnlUsd < -0.1 * t.equityAtOpen;
    });
    add("heavy-loss", "Pertes trop lourdes",
        counted(static_cast<long long>(heavy.size()), "trade a", "trades ont") +
            " coûté plus de 10 % du compte (règle : une perte au-delà de 10 % du compte à l'ouverture).",
        heavy);

    // Holding times of the winning trades in milliseconds. The list is local because the median
    // search below reorders it.
    std::vector<double> winners;
    for (const auto& t : trades)
        if (closed(t) && t.pnlUsd > 0) winners.push_back(static_cast<double>(t.closeMs - t.openMs));
    // Under three wins there is no meaningful median, and the rule is left out. With an even count
    // the upper middle value is taken: wins held 1, 2, 4 and 8 hours give index 2, so 4 hours, and
    // a loss must have lasted over 12 hours to be listed.
    if (winners.size() >= 3) {
        std::nth_element(winners.begin(), winners.begin() + winners.size() / 2, winners.end());
        const double median = winners[winners.size() / 2];
        const auto held = numbersWhere(trades, [&](const Trade& t) {
            return closed(t) && t.pnlUsd < 0 && static_cast<double>(t.closeMs - t.openMs) > 3 * median;
        });
        add("held-losers", "Pertes laissées courir",
            counted(static_cast<long long>(held.size()), "perte gardée", "pertes gardées") +
                " plus de trois fois la durée médiane de ses gains (règle : une perte tenue plus de "
                "3 fois la durée médiane des trades gagnants).",
            held);
    }

    // Holds the reopened trades, not the losses that came before them.
    std::vector<int> revenge;
    // Compares every trade with every other, so the cost grows with the square of the history. The
    // reopened trade itself may still be open; only the loss must be closed.
    for (std::size_t i = 0; i < trades.size(); ++i)
        for (std::size_t j = 0; j < trades.size(); ++j) {
            const auto& lost = trades[j];
            const auto& next = trades[i];
            if (j == i || lost.coin != next.coin || lost.pnlUsd >= 0 || !closed(lost)) continue;
            // The window runs from the very instant of the loss to 15 minutes after it, both
            // included. After a loss on a notional of 1,000, a position of 1,300 opened ten
            // minutes later counts, while one of 1,100 does not.
            if (next.openMs >= lost.closeMs && next.openMs - lost.closeMs <= 15 * 60'000 &&
                next.notional() > lost.notional() * 1.2) {
                revenge.push_back(static_cast<int>(i));
                // One earlier loss is enough; going on would list the same trade once per matching
                // loss.
                break;
            }
        }
    add("revenge", "Revanche après une perte",
        counted(static_cast<long long>(revenge.size()), "trade rouvert", "trades rouverts") +
            " plus gros dans le quart d'heure d'une perte sur le même marché (règle : une position "
            "plus grosse d'un cinquième, ouverte moins de 15 minutes après une perte).",
        revenge);

    // Unlike the rules above on results, this one needs no close: the leverage is known at the
    // open, so positions still running count too.
    const auto levered = numbersWhere(trades, [](const Trade& t) { return t.leverage() > 20; });
    add("leverage", "Levier excessif",
        counted(static_cast<long long>(levered.size()), "position ouverte", "positions ouvertes") +
            " au-delà de ×20 (règle : une position de plus de 20 fois le compte).",
        levered);
    return out;
}

// Gives two monthly costs as fractions of the account. `monthlyPct` is an estimate from the
// trader's habits, before any cap or skipped order of the copy: at a taker rate of 0.00045, an
// average leverage of 3 and 20 round trips a month, 2 * 0.00045 * 3 * 20 = 0.054, or 5.4 %. The 2
// stands for the entry and the exit. `simulatedMonthlyPct` comes from what the copy paid.
json copyCostJson(const ReplayInput& in, const ReplayOutcome& out) {
    const double taker = rules::backtest::BacktestSettings{}.takerFeeRate;
    double leverage = 0;
    // Inside this function the name `counted` is this integer and hides the text helper used
    // elsewhere.
    int counted = 0, roundTrips = 0;
    for (const auto& t : in.trades) {
        // Only closes inside the period make a round trip, whereas the average leverage below also
        // takes in positions still open at the end.
        if (t.closeMs >= in.startMs && t.closeMs < in.endMs) ++roundTrips;
        if (t.equityAtOpen > 0) {
            leverage += t.leverage();
            ++counted;
        }
    }
    // A month is 30 days here, so a period of 90 days counts as 3. An empty period gives a rate of
    // 0 and a null simulated cost rather than a division by zero.
    const double months = static_cast<double>(in.endMs - in.startMs) / (30.0 * 86'400'000);
    const double avg = counted > 0 ? leverage / counted : 0;
    const double perMonth = months > 0 ? roundTrips / months : 0;
    const double costs = out.copy.feesUsd + out.copy.slippageUsd + out.copy.fundingUsd;
    return {{"monthlyPct", 2 * taker * avg * perMonth},
            {"roundTripsPerMonth", perMonth},
            {"avgLeverage", counted > 0 ? json(avg) : json(nullptr)},
            {"takerPct", taker},
            {"builderPct", 0.0},
            {"simulatedMonthlyPct", months > 0 ? json(costs / in.settings.capital / months) : json(nullptr)}};
}

// Each sentence appears only when its event took place, so an uneventful copy gives an empty list.
json factsJson(const ReplayInput& in, const ReplayOutcome& out) {
    const auto& c = out.copy;
    const auto& s = in.settings;
    json facts = json::array();
    int takenOver = 0;
    // Adding a bool adds 1 for each leg taken over.
    for (const auto& leg : c.legs) takenOver += leg.takenOver;
    if (takenOver > 0)
        facts.push_back(counted(takenOver, "position déjà ouverte au début a été reprise",
                                "positions déjà ouvertes au début ont été reprises") +
                        " au prix du marché.");
    if (c.ordersSkipped > 0)
        facts.push_back(counted(c.ordersSkipped, "ordre ignoré", "ordres ignorés") +
                        " : sous le minimum de 10 $ d'Hyperliquid, à la taille de ta copie.");
    if (c.ordersCapped > 0)
        facts.push_back(counted(c.ordersCapped, "ordre plafonné", "ordres plafonnés") +
                        " par le levier maximal de ×" + frenchNumber(s.maxLeverage, 0) +
                        (c.ordersCappedMarket > 0 ? " ou celui du marché" : "") + ".");
    for (const auto& l : c.liquidations)
        facts.push_back("Copie liquidée le " + utcDateTime(l.at) + " : " + dollars(l.equityBefore) +
                        " → " + dollars(l.equityAfter) + ".");
    if (c.endedAt)
        facts.push_back("Copie arrêtée le " + utcDateTime(*c.endedAt) +
                        " : moins de 10 $ après sa liquidation.");
    // The threshold is read without a test, so a replay may set `stoppedAt` only when the settings
    // carry a `stopLossPct`.
    if (c.stoppedAt)
        facts.push_back("Arrêt automatique le " + utcDateTime(*c.stoppedAt) + " : perte de " +
                        frenchNumber(*s.stopLossPct, 0) + " % du capital atteinte.");
    if (s.delayS > 0 && c.orders > 0)
        facts.push_back("Chaque ordre est parti " + frenchNumber(s.delayS, 0) +
                        " s après celui du trader, jamais à un meilleur prix.");
    return facts;
}

}  // namespace

// Drops the milliseconds and formats in UTC whatever the machine's time zone. `gmtime_r` fills the
// caller's own struct, so concurrent calls do not share a buffer. The text takes 23 bytes in UTF-8
// for a four-digit year, well within the 40.
std::string utcDateTime(std::int64_t ms) {
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%d/%m/%Y à %H:%M UTC", &tm);
    return buf;
}

// Needs one copy leg per input trade and a capital other than zero, since returns divide by it.
// Fields ending in `Pct` hold fractions (0.05 for 5 %), while those ending in `Pts` are already
// multiplied by 100.
json resultJson(const ReplayInput& in, const ReplayOutcome& out) {
    const auto& s = in.settings;
    const auto& c = out.copy;
    // Each coin once, in the order of its first trade.
    std::vector<std::string> markets;
    for (const auto& t : in.trades)
        if (std::find(markets.begin(), markets.end(), t.coin) == markets.end()) markets.push_back(t.coin);

    json liquidations = json::array();
    for (const auto& l : c.liquidations)
        liquidations.push_back({{"at", l.at},
                                {"equityBefore", l.equityBefore},
                                {"equityAfter", l.equityAfter},
                                {"markets", l.markets}});
    json copy = {{"returnPct", c.returnPct(s.capital)},
                 {"pnlUsd", c.endEquity - s.capital},
                 {"endEquity", c.endEquity},
                 {"feesUsd", c.feesUsd},
                 {"fundingUsd", c.fundingUsd},
                 {"slippageUsd", c.slippageUsd},
                 {"maxDrawdownPct", c.maxDrawdownPct},
                 {"riskPerTrade", nullable(c.riskPerTrade)},
                 {"curve", curveJson(c.curve)},
                 {"orders", c.orders},
                 {"ordersSkipped", c.ordersSkipped},
                 {"ordersCapped", c.ordersCapped},
                 {"ordersCappedMarket", c.ordersCappedMarket},
                 {"priceFallbacks", c.priceFallbacks},
                 {"liquidations", liquidations},
                 {"stoppedAt", c.stoppedAt ? json(*c.stoppedAt) : json(nullptr)}};
    // This key is absent when the copy did not end early, whereas `stoppedAt` is always there and
    // may be null; a reader must test the two differently.
    if (c.endedAt) copy["endedAt"] = *c.endedAt;

    // The ideal copy is the middle step that splits the gap. With a trader at 0.20, an ideal copy
    // at 0.15 and the copy at 0.12, the gap is -8 points: -5 from the settings and -3 from the
    // execution. The two parts add up to the gap because the ideal return cancels out.
    const double traderReturn = out.trader.returnPct();
    const double copyReturn = c.returnPct(s.capital);
    const double idealReturn = out.ideal.returnPct(s.capital);
    // `exchangeReturnPct` rests on closed trades alone, so it can differ from `returnPct`; it is
    // null when the realised account did not start above zero.
    json trader = {{"returnPct", traderReturn},
                   {"pnlUsd", out.trader.endEquity - out.trader.startEquity},
                   {"maxDrawdownPct", out.trader.maxDrawdownPct},
                   {"curve", curveJson(out.trader.curve)},
                   // A simulated wallet holds only perpetuals: its whole account is the same.
                   {"wholeReturnPct", traderReturn},
                   {"wholePnlUsd", out.trader.endEquity - out.trader.startEquity},
                   {"exchangeReturnPct", out.trader.realisedStart > 0
                                             ? json(out.trader.realisedEnd / out.trader.realisedStart - 1)
                                             : json(nullptr)},
                   {"recalculated", true},
                   {"riskPerTrade", nullable(out.trader.riskPerTrade)}};

    json trades = json::array();
    // Only the first trades up to the ceiling get a row; `tradesTotal` below still carries the
    // full count.
    for (std::size_t i = 0; i < in.trades.size() && trades.size() < kTradesListed; ++i) {
        const auto& t = in.trades[i];
        const auto& leg = c.legs[i];
        const bool open = t.closeMs >= in.endMs;
        json row = {{"n", i},
                    {"coin", t.coin},
                    {"side", t.isLong ? "long" : "short"},
                    {"openMs", t.openMs},
                    {"closeMs", open ? json(nullptr) : json(t.closeMs)},
                    {"traderPnlUsd", open ? json(nullptr) : json(t.pnlUsd)},
                    {"copyPnlUsd", nullptr},
                    {"copyReturnPct", nullptr},
                    {"feesUsd", nullptr},
                    {"fundingUsd", nullptr},
                    {"liquidated", leg.liquidated}};
        // A trade that was not copied keeps its nulls, which sets it apart from a copy that earned
        // zero. Fees and funding are filled in even while the leg is open.
        if (leg.copied) {
            // Funding is positive when paid. A price gain of 50 with 2 of fees and 1 of funding
            // nets 47, which on an equity of 1,000 at the open is a return of 0.047.
            const double net = leg.pnl - leg.fees - leg.funding;
            if (leg.closed) {
                row["copyPnlUsd"] = net;
                if (leg.equityAtOpen > 0) row["copyReturnPct"] = net / leg.equityAtOpen;
            }
            row["feesUsd"] = leg.fees;
            row["fundingUsd"] = leg.funding;
        }
        trades.push_back(std::move(row));
    }

    json notes = json::array();
    notes.push_back("Historique simulé par le moteur : le wallet, ses exécutions et les bougies "
                    "viennent d'un marché déterministe, pas d'Hyperliquid.");
    // These rates are fixed text, not read from the market tapes, so a change of fees has to be
    // carried here by hand.
    notes.push_back("Frais taker : 0,045 % sur les marchés d'Hyperliquid, 0,09 % sur ceux d'un dex "
                    "HIP-3 ; funding horaire du marché simulé ; marge croisée.");
    notes.push_back("Liquidation : quand le compte de la copie, au pire prix de chaque heure, tombe à "
                    "la marge de maintenance (la moitié de la marge au levier le plus haut du marché).");
    if (c.priceFallbacks > 0)
        notes.push_back(counted(c.priceFallbacks, "ordre sans bougie a repris", "ordres sans bougie ont repris") +
                        " le prix du trader.");

    return {{"period", {{"start", in.startMs}, {"end", in.endMs}}},
            {"history",
             {{"fills", out.fills},
              {"perpFills", out.fills},
              {"spotIgnored", 0},
              {"predictionIgnored", 0},
              {"markets", markets},
              {"traderTrades", in.trades.size()},
              {"accountValue", "perp_account"}}},
            {"trader", trader},
            {"copy", copy},
            {"gapPts", (copyReturn - traderReturn) * 100},
            {"gapParts", {{"settingsPts", (idealReturn - traderReturn) * 100},
                          {"executionPts", (copyReturn - idealReturn) * 100}}},
            {"copyCost", copyCostJson(in, out)},
            {"errors", errorsJson(in)},
            {"copyFacts", factsJson(in, out)},
            {"notes", notes},
            {"trades", trades},
            {"tradesTotal", in.trades.size()}};
}

// Covers the whole history, without the ceiling of the trade rows.
json chartTradesJson(const ReplayInput& in, const ReplayOutcome& out) {
    json byCoin = json::object();
    for (std::size_t i = 0; i < in.trades.size(); ++i) {
        const auto& t = in.trades[i];
        auto& entry = byCoin[t.coin];
        // Indexing a new coin creates a null entry. Both arrays are set at once so that a coin
        // whose trades were never copied still has an empty `copyTrades`.
        if (entry.is_null()) entry = {{"copyTrades", json::array()}, {"traderTrades", json::array()}};
        const bool open = t.closeMs >= in.endMs;
        entry["traderTrades"].push_back({{"side", t.isLong ? "long" : "short"},
                                         {"openMs", t.openMs},
                                         {"closeMs", open ? json(nullptr) : json(t.closeMs)},
                                         {"entryPrice", t.openPrice},
                                         {"exitPrice", open ? json(nullptr) : json(t.closePrice)}});
        // The copy has its own instants and prices, and its close is judged on the leg, not on the
        // trader's trade.
        const auto& leg = out.copy.legs[i];
        if (!leg.copied) continue;
        entry["copyTrades"].push_back({{"side", t.isLong ? "long" : "short"},
                                       {"openMs", leg.openAt},
                                       {"closeMs", leg.closed ? json(leg.closeAt) : json(nullptr)},
                                       {"entryPrice", leg.entry},
                                       {"exitPrice", leg.closed ? json(leg.exit) : json(nullptr)}});
    }
    return byCoin;
}

// Reads the record by key with `at`, which throws when a key is missing, so renaming a field in
// the result means changing it here as well.
json reviewTexts(const json& r) {
    const auto& trader = r.at("trader");
    const auto& copy = r.at("copy");
    json data = json::array(), vigilance = json::array();
    data.push_back("Sur la période, le trader fait " + signedPct(trader.at("returnPct").get<double>(), 1) +
                   " et la copie fantôme " + signedPct(copy.at("returnPct").get<double>(), 1) + ".");
    const auto& parts = r.at("gapParts");
    // The parts are already in points, hence a plain number, while the returns above are fractions
    // formatted as percentages.
    data.push_back("L'écart se partage entre les réglages (" +
                   frenchNumber(parts.at("settingsPts").get<double>(), 1) + " points) et l'exécution (" +
                   frenchNumber(parts.at("executionPts").get<double>(), 1) + " points).");
    data.push_back("La copie a payé " + dollars(copy.at("feesUsd").get<double>()) + " de frais sur " +
                   counted(copy.at("orders").get<long long>(), "ordre", "ordres") + ".");
    const auto liquidations = copy.at("liquidations").size();
    if (liquidations > 0)
        vigilance.push_back("La copie a été liquidée " +
                            counted(static_cast<long long>(liquidations), "fois", "fois") + ".");
    if (!copy.at("stoppedAt").is_null()) vigilance.push_back("L'arrêt automatique s'est déclenché.");
    // Added in every case, so the list is never empty.
    vigilance.push_back("Drawdown max de la copie : " +
                        frenchPercent(copy.at("maxDrawdownPct").get<double>(), 1) + ".");
    if (copy.at("ordersSkipped").get<int>() > 0)
        vigilance.push_back(counted(copy.at("ordersSkipped").get<long long>(), "ordre ignoré", "ordres ignorés") +
                            " sous 10 $ : la copie ne suit pas tout.");
    const auto fills = r.at("history").at("fills").get<long long>();
    // Judged on the trader's fills in the period, not the copy's orders: 39 is weak, 40 is enough.
    const std::string reliability =
        fills < 40 ? "Fiabilité faible : " + counted(fills, "exécution", "exécutions") +
                         " seulement sur la période."
                   : "Fiabilité correcte : " + counted(fills, "exécution rejouée", "exécutions rejouées") +
                         " ; un passé simulé ne dit rien de la suite.";
    return {{"data", data}, {"vigilance", vigilance}, {"reliability", reliability}};
}

}  // namespace tavro::traders::ghost
