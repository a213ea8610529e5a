#include "traders/trader_universe.h"

#include <algorithm>
#include <cmath>

#include "market/market_directory.h"
#include "market/price_model.h"

namespace tavro::traders {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr double kTakerFee = 0.00045;
constexpr double kMakerFee = 0.00015;

// Streams of the counter-based randomness, one per drawn quantity.
enum Stream : std::uint64_t {
    sAddress = 1,
    sStyle,
    sCoins,
    sDayCount,
    sOpen,
    sCoinPick,
    sSide,
    sHold,
    sSize,
    sMaker,
    sName,
};

double unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

double draw(int wallet, Stream s, std::int64_t counter) {
    return unit(market::mix(kTraderSeed + static_cast<std::uint64_t>(wallet), s, counter));
}

double logUniform(double u, double lo, double hi) {
    return std::exp(std::log(lo) + u * (std::log(hi) - std::log(lo)));
}

std::string hexAddress(int index) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "0x";
    for (int word = 0; word < 3; ++word) {
        const auto h = market::mix(kTraderSeed, sAddress, index * 3 + word);
        for (int i = 0; i < 16 && out.size() < 42; ++i) out += digits[(h >> (4 * i)) & 0xf];
    }
    return out;
}

// The markets a simulated trader may pick: listed from before the universe's origin, never
// delisted, so every fill has a candle.
const std::vector<const market::MarketSpec*>& tradable() {
    static const auto list = [] {
        std::vector<const market::MarketSpec*> out;
        for (const auto& m : market::allMarkets())
            if (m.listedMs <= kUniverseOriginMs - kDayMs && !m.delistedMs) out.push_back(&m);
        return out;
    }();
    return list;
}

constexpr const char* kNames[] = {"Atlas", "Borealis", "Cobalt", "Dune",   "Eider", "Fjord",
                                  "Givre", "Halcyon",  "Iris",   "Jasper", "Kestrel"};

WalletStyle makeStyle(int i) {
    WalletStyle w;
    w.index = i;
    w.address = hexAddress(i);
    if (draw(i, sName, 0) < 0.12) {
        const auto n = static_cast<std::size_t>(draw(i, sName, 1) * std::size(kNames));
        w.displayName = std::string(kNames[n]) + "-" + std::to_string(i % 97);
    }
    w.baseAccountUsd = std::round(logUniform(draw(i, sStyle, 0), 5'000, 20'000'000));
    w.leverage = logUniform(draw(i, sStyle, 1), 1, 25);
    w.tradesPerDay = logUniform(draw(i, sStyle, 2), 0.1, 8);
    w.holdingMs = logUniform(draw(i, sStyle, 3), 10 * kMinuteMs, 5 * kDayMs);
    w.makerShare = draw(i, sStyle, 4) * 0.8;
    w.skill = draw(i, sStyle, 5) * draw(i, sStyle, 5) * 0.12;
    w.longBias = 0.3 + draw(i, sStyle, 6) * 0.4;
    // Most wallets start within the first hundred days; a few are new.
    w.firstActivityMs =
        kUniverseOriginMs +
        static_cast<std::int64_t>(draw(i, sStyle, 7) * draw(i, sStyle, 7) * 330 * kDayMs);
    w.unreadable = draw(i, sStyle, 8) < 0.02;
    w.isolated = draw(i, sStyle, 9) < 0.25;

    const auto& pool = tradable();
    const int count = 1 + static_cast<int>(draw(i, sCoins, 0) * 4);
    for (int k = 0; static_cast<int>(w.coins.size()) < count && k < 40; ++k) {
        const auto* m = pool[static_cast<std::size_t>(draw(i, sCoins, k + 1) * pool.size())];
        const bool hip3 = m->deployer != "Hyperliquid";
        if (hip3 && !w.isolated) continue;
        if (std::find(w.coins.begin(), w.coins.end(), m->coin) == w.coins.end())
            w.coins.emplace_back(m->coin);
    }
    if (w.coins.empty()) w.coins.emplace_back("BTC");
    return w;
}

// The first minute from `minute` on that has a candle, so every fill sits inside one.
std::int64_t presentMinute(const market::MarketSpec& m, std::int64_t minute) {
    while (market::inHole(m, minute)) ++minute;
    return minute;
}

double priceOf(const market::MarketSpec& m, std::int64_t minute) {
    return static_cast<double>(market::priceAt(m, minute)) * std::pow(10.0, -m.priceDecimals);
}

}  // namespace

TraderUniverse::TraderUniverse(int size) {
    styles_.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) styles_.push_back(makeStyle(i));
}

const WalletStyle* TraderUniverse::find(std::string_view address) const {
    for (const auto& w : styles_)
        if (w.address == address) return &w;
    return nullptr;
}

std::vector<Trade> TraderUniverse::trades(const WalletStyle& w, std::int64_t untilMs) const {
    std::vector<Trade> out;
    double equity = w.baseAccountUsd;
    const std::int64_t firstDay = w.firstActivityMs / kDayMs;
    const std::int64_t lastDay = (untilMs - 1) / kDayMs;
    // Trades are drawn day by day; a trade's size follows the equity its closed trades left, so a
    // losing wallet trades smaller. Closes are settled in time order as later opens need them.
    std::vector<std::size_t> pending;  // indices of trades not yet settled into equity
    for (std::int64_t day = firstDay; day <= lastDay; ++day) {
        const double expected = w.tradesPerDay;
        const auto base = static_cast<int>(expected);
        const int count = base + (draw(w.index, sDayCount, day) < expected - base ? 1 : 0);
        std::vector<std::int64_t> opens;
        for (int k = 0; k < count; ++k) {
            const auto c = day * 16 + k;
            opens.push_back(day * kDayMs +
                            static_cast<std::int64_t>(draw(w.index, sOpen, c) * (kDayMs / kMinuteMs)) *
                                kMinuteMs);
        }
        std::sort(opens.begin(), opens.end());
        for (int k = 0; k < count; ++k) {
            const auto c = day * 16 + k;
            const std::int64_t openMs = opens[static_cast<std::size_t>(k)];
            if (openMs < w.firstActivityMs || openMs >= untilMs) continue;
            // Settle what closed before this open.
            std::erase_if(pending, [&](std::size_t idx) {
                if (out[idx].closeMs > openMs) return false;
                equity += out[idx].pnlUsd;
                return true;
            });
            const auto& coin =
                w.coins[static_cast<std::size_t>(draw(w.index, sCoinPick, c) * w.coins.size())];
            const auto* m = market::findMarket(coin);
            Trade t;
            t.coin = coin;
            const auto openMinute = presentMinute(*m, openMs / kMinuteMs);
            t.openMs = openMinute * kMinuteMs;
            const double hold = w.holdingMs * logUniform(draw(w.index, sHold, c), 0.25, 4);
            const auto closeMinute =
                presentMinute(*m, openMinute + std::max<std::int64_t>(1, std::llround(hold / kMinuteMs)));
            t.closeMs = closeMinute * kMinuteMs;
            t.openPrice = priceOf(*m, openMinute);
            t.closePrice = priceOf(*m, closeMinute);
            // A skilled wallet is more often on the side the market then takes.
            const bool rises = t.closePrice >= t.openPrice;
            const bool follows = draw(w.index, sSide, c) < 0.5 + w.skill;
            const bool lean = draw(w.index, sSide, c + 7) < w.longBias;
            t.isLong = draw(w.index, sSide, c + 3) < 0.6 ? (follows ? rises : !rises) : lean;
            // A position takes at most half of the margin left free by those still open, and
            // never loses more than its margin, so the account never goes below zero; a blown
            // account stops trading.
            if (equity < w.baseAccountUsd * 0.01) continue;
            double used = 0;
            for (const auto idx : pending) used += out[idx].notional() / w.leverage;
            const double free = std::max(0.0, equity - used);
            const double notional = free * 0.5 * w.leverage * (0.2 + 0.8 * draw(w.index, sSize, c));
            if (notional <= 0) continue;
            t.size = notional / t.openPrice;
            t.equityAtOpen = equity;
            t.openMaker = draw(w.index, sMaker, c * 2) < w.makerShare;
            t.closeMaker = draw(w.index, sMaker, c * 2 + 1) < w.makerShare;
            const double move = (t.closePrice - t.openPrice) / t.openPrice * (t.isLong ? 1 : -1);
            const double margin = notional / w.leverage;
            // Liquidated when the move against it at the close ate nine tenths of its margin.
            if (move * notional < -0.9 * margin) {
                t.liquidated = true;
                t.pnlUsd = -0.9 * margin;
            } else {
                const double fees =
                    notional * (t.openMaker ? kMakerFee : kTakerFee) +
                    t.size * t.closePrice * (t.closeMaker ? kMakerFee : kTakerFee);
                t.pnlUsd = std::max(move * notional - fees, -0.9 * margin);
            }
            out.push_back(std::move(t));
            pending.push_back(out.size() - 1);
        }
    }
    return out;
}

double equityAt(const WalletStyle& w, const std::vector<Trade>& trades, std::int64_t atMs) {
    double e = w.baseAccountUsd;
    for (const auto& t : trades)
        if (t.closeMs <= atMs) e += t.pnlUsd;
    return e;
}

}  // namespace tavro::traders
