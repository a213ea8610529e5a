/*
 * Builds simulated trader lists and daily histories by hashing rather than by storing them. Ids,
 * traits and daily returns each start from a seed made of the source, the index and, for returns,
 * the calendar day, so one of them can be redrawn without the others. platformList walks the
 * indexes and condenses each redrawn history into the published figures. platformHistory goes the
 * other way: it finds the index behind an id, then redraws the same days.
 */
#include "traders/longrun/platform_traders.h"

#include <array>
#include <cmath>
#include <functional>

#include "traders/trader_universe.h"

namespace tavro::traders::longrun {
namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Each draw replaces the state with its mix, so results depend on the number and order of calls.
// Keeping 53 bits gives a value from 0 up to but excluding 1, which keeps the table lookups below
// in range.
struct Draw {
    std::uint64_t state;
    double unit() { return static_cast<double>((state = mix(state)) >> 11) * 0x1.0p-53; }
    double normal() {
        // The floor keeps log away from zero and bounds the result to about 7.4 either side.
        const double u = std::max(unit(), 1e-12), v = unit();
        return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
};

std::uint64_t seedOf(std::string_view source, std::uint64_t index) {
    return mix(kTraderSeed ^ std::hash<std::string_view>{}(source) ^ mix(index));
}

const std::array<PlatformSpec, 3>& specs() {
    static const std::array<PlatformSpec, 3> all = {
        PlatformSpec{"okx", 240, 365, 20, true, {"pnl", "roi", "leadDays"}},
        PlatformSpec{"binance", 1500, 365, 100, true, {"pnl", "roi", "mdd", "start"}},
        PlatformSpec{"bitget", 700, 180, 50, false, {"pnl", "roi", "mdd"}},
    };
    return all;
}

constexpr std::string_view kAlnum = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
constexpr std::array<std::string_view, 12> kFirst = {"Nord", "Calme", "Lune", "Rapid", "Zen",   "Alpha",
                                                     "Tide", "Onyx",  "Kite", "Sol",   "Vega", "Iris"};
constexpr std::array<std::string_view, 10> kSecond = {"Trader", "Capital", "Quant", "Swing", "Flow",
                                                      "Fund",   "Lab",     "Desk",  "Wave",  "Grid"};

std::string idOf(std::string_view source, int index) {
    Draw d{seedOf(source, static_cast<std::uint64_t>(index) * 7 + 1)};
    std::string id;
    if (source == "binance") {
        // The remainder stays below 10^18, so the id has 19 digits, starts with 3 and fits in 64
        // bits.
        id = std::to_string(3'000'000'000'000'000'000ULL + (mix(d.state) % 999'999'999'999'999'999ULL));
    } else {
        const int length = source == "okx" ? 16 : 12;
        for (int k = 0; k < length; ++k)
            id += kAlnum[static_cast<std::size_t>(d.unit() * static_cast<double>(kAlnum.size()))];
    }
    return id;
}

// A trader's lasting traits, drawn from its index.
struct Traits {
    double capital, drift, volatility, copiedShare;
    int activeDays;
    bool unreadable;
    std::optional<std::string> name;
};

// All traits share one stream: adding, removing or moving a draw changes every trait after it, for
// every trader.
Traits traitsOf(const PlatformSpec& p, int index) {
    Draw d{seedOf(p.source, static_cast<std::uint64_t>(index))};
    Traits t{};
    t.capital = std::exp(8 + d.unit() * 6);  // about 3 000 $ to 1,2 M$
    t.volatility = 0.004 + d.unit() * 0.03;
    t.drift = (d.unit() - 0.4) * t.volatility * 0.35;
    t.copiedShare = 0.2 + d.unit() * 3;
    // One trader in five is recent, with 20 to 169 active days; the others are active over the
    // whole published span.
    t.activeDays = d.unit() < 0.2 ? 20 + static_cast<int>(d.unit() * 150) : p.daysRead;
    t.unreadable = d.unit() < 0.02;
    if (d.unit() < 0.8)
        t.name = std::string(kFirst[static_cast<std::size_t>(d.unit() * kFirst.size())]) +
                 std::string(kSecond[static_cast<std::size_t>(d.unit() * kSecond.size())]);
    return t;
}

// An id cannot be turned back into its index, so ids are regenerated in order until one matches,
// case included; -1 means none did.
int indexOf(const PlatformSpec& p, std::string_view id) {
    for (int i = 0; i < p.traders; ++i)
        if (idOf(p.source, i) == id) return i;
    return -1;
}

DailyHistory historyOf(const PlatformSpec& p, int index, std::int64_t dayMs, bool withCapital) {
    const auto t = traitsOf(p, index);
    const std::int64_t today = dayMs / kDayMs;
    DailyHistory h;
    h.firstDayMs = (today - p.daysRead + 1) * kDayMs;
    double capital = t.capital;
    for (int k = 0; k < p.daysRead; ++k) {
        const std::int64_t day = today - p.daysRead + 1 + k;
        // The index sits above bit 20 and the day number, around 20 000, below it, so the two do
        // not overlap. A calendar day thus keeps its random draw whatever day it is read, though
        // its PnL in money moves with the capital, which restarts from the trait at the window's
        // first day.
        Draw d{seedOf(p.source, static_cast<std::uint64_t>(index) << 20 ^ static_cast<std::uint64_t>(day))};
        const bool active = k >= p.daysRead - t.activeDays;
        const double r = active ? t.drift + t.volatility * d.normal() : 0;
        // A day loses at most half the capital, and the capital pushed is the one held before that
        // day's PnL.
        const double pnl = std::max(-0.5, r) * capital;
        if (withCapital) h.capital.push_back(capital);
        h.pnl.push_back(pnl);
        capital = std::max(100.0, capital + pnl);
    }
    return h;
}

}  // namespace

const PlatformSpec* platformSpec(std::string_view source) {
    for (const auto& p : specs())
        if (p.source == source) return &p;
    return nullptr;
}

std::vector<PlatformTrader> platformList(const PlatformSpec& p, std::int64_t dayMs) {
    std::vector<PlatformTrader> out;
    out.reserve(static_cast<std::size_t>(p.traders));
    for (int i = 0; i < p.traders; ++i) {
        const auto t = traitsOf(p, i);
        // Capital is requested even where the platform does not publish it, because the drawdown
        // below divides by it.
        const auto h = historyOf(p, i, dayMs, true);
        double pnl = 0, peak = 0, index = 1, deepest = 0;
        int first = -1;
        for (std::size_t k = 0; k < h.pnl.size(); ++k) {
            pnl += h.pnl[k];
            if (first < 0 && h.pnl[k] != 0) first = static_cast<int>(k);
            // Returns are compounded, so the drawdown ignores account size: +10 % then -20 % gives
            // 1.1 then 0.88, a drop of 0.2 from the peak.
            if (!h.capital.empty()) index *= 1 + h.pnl[k] / h.capital[k];
            peak = std::max(peak, index);
            if (peak > 0) deepest = std::max(deepest, 1 - index / peak);
        }
        PlatformTrader r;
        r.id = idOf(p.source, i);
        r.name = t.name;
        r.copiedBy = std::round(t.capital * t.copiedShare);
        r.gained = pnl > 0;
        r.unreadable = t.unreadable;
        const double roi = pnl / t.capital;
        // Figures follow the order of the columns, and an unknown key still adds an empty one so
        // that positions stay aligned.
        for (const auto c : p.columns) {
            if (c == "pnl") r.figures.emplace_back(std::round(pnl));
            else if (c == "roi") r.figures.emplace_back(roi);
            else if (c == "leadDays") r.figures.emplace_back(t.activeDays);
            else if (c == "mdd") r.figures.emplace_back(deepest);
            else if (c == "start")
                r.figures.emplace_back(static_cast<double>(h.firstDayMs + std::max(0, first) * kDayMs));
            else r.figures.emplace_back();
        }
        out.push_back(std::move(r));
    }
    return out;
}

DailyHistory platformHistory(const PlatformSpec& p, std::string_view id, std::int64_t dayMs) {
    const int i = indexOf(p, id);
    if (i < 0 || traitsOf(p, i).unreadable) return {};
    return historyOf(p, i, dayMs, p.publishesCapital);
}

}  // namespace tavro::traders::longrun
