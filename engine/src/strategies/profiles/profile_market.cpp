/*
 * Turns a market's candles into one history per interval, with indicator lines beside them, and
 * reads those histories at a given instant, either as a JSON and French text snapshot or as a
 * yes-or-no trigger test. histories() builds the set and addLines() computes the lines; snapshot()
 * and triggerHolds() then work on that result. Both find their place through History::indexAt,
 * which gives the last candle already closed at the instant. Columns, lines and candles share one
 * index, and NaN marks a value that does not exist. Build the histories from the same content that
 * is later passed to snapshot(), which throws if an interval of the frame is absent.
 */
#include "strategies/profiles/profile_market.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "decimal/decimal.h"
#include "market/funding.h"
#include "market/interval.h"
#include "rules/indicators.h"
#include "strategies/profiles/profile_content.h"

namespace tavro::profiles {
namespace {

using nlohmann::json;

// Sets both the number of candles a snapshot shows and the width of the window in which it counts
// gaps.
constexpr int kShownCandles = 120;
// Stands for "no value": a missing history, an unknown line or an index outside the data. Readers
// must test it with std::isnan, since NaN compares unequal even to itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Computes one indicator from the columns of h, so these must be filled first. Bands and MACD give
// several lines whose keys extend the indicator's key; the other kinds give one line under the key
// itself.
void addLines(History& h, const json& ind) {
    const auto kind = ind["kind"].get<std::string>();
    const auto key = indicatorKey(ind);
    const auto suffix = " (" + intervalLabel(h.interval) + ")";
    auto add = [&](const std::string& k, const std::string& label, bool overlay,
                   std::vector<double> v) {
        // The unsuffixed key is stored as the group, which ties together the lines of one
        // indicator. The values must run parallel to the candles, because snapshot() indexes them
        // with candle positions and no bounds check.
        h.lines.push_back({k, label + suffix, key, overlay, std::move(v)});
    };
    if (kind == "bollinger") {
        const auto b =
            rules::bollinger(h.close, ind["period"].get<int>(), ind["stddev"].get<double>());
        const auto name = "Bollinger " + std::to_string(ind["period"].get<int>());
        add(key + ".upper", name + " haute", true, b.upper);
        add(key + ".middle", name + " médiane", true, b.middle);
        add(key + ".lower", name + " basse", true, b.lower);
    } else if (kind == "macd") {
        const auto m = rules::macd(h.close, ind["fast"].get<int>(), ind["slow"].get<int>(),
                                   ind["signal"].get<int>());
        add(key + ".macd", "MACD", false, m.macd);
        add(key + ".signal", "MACD signal", false, m.signal);
        add(key + ".histogram", "MACD histogramme", false, m.histogram);
    } else if (kind == "donchian") {
        const auto d = rules::donchian(h.high, h.low, ind["period"].get<int>());
        const auto name = "Donchian " + std::to_string(ind["period"].get<int>());
        add(key + ".upper", name + " plus haut", true, d.upper);
        add(key + ".lower", name + " plus bas", true, d.lower);
    } else {
        const int p = ind["period"].get<int>();
        // A new single-line kind needs a branch both here and in the chain below, because their
        // final branches stand for different kinds: ATR for the label, the volume average for the
        // values.
        const auto name = (kind == "volume_sma" ? std::string("Volume moyen")
                           : kind == "sma"      ? "SMA"
                           : kind == "ema"      ? "EMA"
                           : kind == "rsi"      ? "RSI"
                                                : "ATR") +
                          " " + std::to_string(p);
        std::vector<double> v;
        if (kind == "sma")
            v = rules::sma(h.close, p);
        else if (kind == "ema")
            v = rules::ema(h.close, p);
        else if (kind == "rsi")
            v = rules::rsi(h.close, p);
        else if (kind == "atr")
            v = rules::atr(h.high, h.low, h.close, p);
        else
            v = rules::sma(h.volume, p);
        // Among these kinds only SMA and EMA follow the level of the price, so only they are
        // marked as overlays.
        add(key, name, kind == "sma" || kind == "ema", std::move(v));
    }
}

// Accepts any index, so callers can subtract from an indexAt() result of -1 without checking it
// first.
double at(const std::vector<double>& v, long i) {
    return i >= 0 && i < static_cast<long>(v.size()) ? v[i] : kNaN;
}

// Resolves one side of a condition at instant t. extraBack steps further into the past, in candles
// of the operand's own interval, which lets triggerHolds() ask for the previous value; a fixed
// number ignores it.
double operand(const json& op, const Histories& h, std::int64_t t, int extraBack) {
    const auto kind = op["kind"].get<std::string>();
    if (kind == "number") return op["value"].get<double>();
    if (kind == "candle") {
        const auto it = h.find(op["interval"].get<std::string>());
        if (it == h.end()) return kNaN;
        const long i = it->second.indexAt(t) - op["back"].get<int>() - extraBack;
        const auto f = op["field"].get<std::string>();
        const auto& hist = it->second;
        return at(f == "open"    ? hist.open
                  : f == "high"  ? hist.high
                  : f == "low"   ? hist.low
                  : f == "close" ? hist.close
                                 : hist.volume,
                  i);
    }
    const auto key = op["line"].get<std::string>();
    // A line key starts with its interval, so the part before the first dot selects the history.
    const auto it = h.find(key.substr(0, key.find('.')));
    if (it == h.end()) return kNaN;
    const Line* line = it->second.line(key);
    if (!line) return kNaN;
    return at(line->values, it->second.indexAt(t) - op["back"].get<int>() - extraBack);
}

}  // namespace

// Binary search for the last candle whose end is at or before t, or -1 if none has closed. Candles
// must be sorted by opening time. With hourly candles, 11:59 gives the one opened at 10:00 and
// 12:00 gives the one opened at 11:00.
long History::indexAt(std::int64_t t) const {
    long lo = 0, hi = static_cast<long>(candles.size()) - 1, found = -1;
    while (lo <= hi) {
        const long mid = (lo + hi) / 2;
        if (candles[mid].t + ms <= t) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

// The pointer refers to an element of lines, so it is valid only while that vector is left
// unchanged. Null means no line has this key.
const Line* History::line(const std::string& key) const {
    for (const auto& l : lines)
        if (l.key == key) return &l;
    return nullptr;
}

// The interval must be one that parseInterval accepts, as its result is dereferenced unchecked,
// and its length must not be zero because it is used as a divisor.
History history(const market::MarketSpec& m, const std::string& interval, const json& indicators,
                std::int64_t fromMs, std::int64_t toMs, int warmup) {
    History h;
    h.interval = interval;
    h.ms = intervalMs(interval);
    h.priceDecimals = m.priceDecimals;
    const auto iv = market::parseInterval(interval);
    const std::int64_t end = toMs / h.ms * h.ms;  // whole candles only
    // Asks for the candles of the requested span plus warmup earlier ones, so that indicators can
    // already have values at fromMs. For hourly candles from 00:00 to 10:30, end is 10:00 and the
    // limit is 10 + warmup + 1.
    const int limit = static_cast<int>((end - fromMs) / h.ms) + warmup + 1;
    h.candles = market::candles(m, *iv, end, limit);
    // Candles hold integers in the market's smallest steps; dividing gives the real values. With
    // two price decimals, 12345 becomes 123.45. Volumes use the size decimals instead.
    const double scale = std::pow(10.0, m.priceDecimals);
    const double volumeScale = std::pow(10.0, m.sizeDecimals);
    for (const auto& c : h.candles) {
        h.open.push_back(c.open / scale);
        h.high.push_back(c.high / scale);
        h.low.push_back(c.low / scale);
        h.close.push_back(c.close / scale);
        h.volume.push_back(c.volume / volumeScale);
    }
    for (const auto& ind : indicators)
        if (ind["interval"] == interval) addLines(h, ind);
    return h;
}

Histories histories(const market::MarketSpec& m, const json& content, std::int64_t fromMs,
                    std::int64_t toMs) {
    Histories out;
    // This is a copy, so adding the decision interval leaves the content untouched. That interval
    // may already be in the list, hence the test below, which avoids loading it twice.
    auto intervals = content["frame"]["intervals"];
    intervals.push_back(content["frame"]["decisionInterval"]);
    for (const auto& i : intervals) {
        const auto name = i.get<std::string>();
        if (!out.count(name))
            out.emplace(name, history(m, name, content["guide"]["indicators"], fromMs, toMs));
    }
    return out;
}

std::string utcLabel(std::int64_t ms) {
    const std::time_t s = ms / 1000;
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d UTC", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    return buf;
}

// Works from the integer ticks rather than the double columns, so the text carries no
// floating-point rounding.
std::string priceText(const market::MarketSpec& m, std::int64_t ticks) {
    return decimal::Decimal(ticks, m.priceDecimals).text();
}

// Uses a decimal comma and a true minus sign: -1.5 with two decimals gives "−1,50". NaN gives a
// dash.
std::string frenchNumber(double v, int decimals) {
    if (std::isnan(v)) return "—";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s[0] == '-') s = "\u2212" + s.substr(1);
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

// A non-zero shift hides the real date: the label and text drop it, and the instant, the funding
// time and the candle times are all moved by the same amount. A new time field must subtract shift
// too.
json snapshot(const market::MarketSpec& m, const json& content, const Histories& h, std::int64_t t,
              std::int64_t shift, bool withSeries) {
    json out;
    out["market"] = std::string(m.coin);
    out["at"] = t - shift;
    out["atLabel"] = shift ? "date cachée jusqu'au verdict" : utcLabel(t);
    // The price is read on the shortest interval of the frame.
    const auto& intervals = content["frame"]["intervals"];
    // The frame must list at least one interval. Only listed intervals are shown, so a decision
    // interval outside the list has a history but no series here.
    std::string priceInterval = intervals[0].get<std::string>();
    for (const auto& i : intervals)
        if (intervalMs(i.get<std::string>()) < intervalMs(priceInterval))
            priceInterval = i.get<std::string>();
    out["priceInterval"] = priceInterval;
    const auto& ph = h.at(priceInterval);
    const long pi = ph.indexAt(t);
    // With no closed candle the field holds "0", while the text below says the price is unknown.
    out["price"] = pi >= 0 ? priceText(m, ph.candles[pi].close) : "0";
    const bool fundingRead = content["guide"]["useFunding"].get<bool>();
    out["fundingRead"] = fundingRead;
    out["funding"] = nullptr;
    std::string text = "Marché " + std::string(m.coin) + ", " +
                       (shift ? std::string("à une date tenue cachée") : "au " + utcLabel(t)) +
                       ". Prix : " + (pi >= 0 ? priceText(m, ph.candles[pi].close) : "inconnu") +
                       ".\n";
    if (fundingRead) {
        // Takes the start of the last complete hour: at 12:30 this is 11:00.
        const std::int64_t hour = t / 3'600'000 * 3'600'000 - 3'600'000;
        const auto rate = market::fundingRate(m, hour);
        // Moving the scale by two multiplies by 100 without touching the digits: 1250 units at
        // scale 8 are 0.0000125, shown as 0.00125 %.
        const auto pct =
            decimal::Decimal(rate.units(), rate.scale() - 2 < 0 ? 0 : rate.scale() - 2);
        // A rate of 10^-scale per hour is 10^-(scale-2) percent.
        out["funding"] = {{"time", hour - shift}, {"ratePct", pct.trimmed().text()}};
        text += "Financement de l'heure : " + pct.trimmed().text() + " %.\n";
    }
    json series = json::array();
    for (const auto& iv : intervals) {
        const auto& hist = h.at(iv.get<std::string>());
        const long last = hist.indexAt(t);
        // With last at 500 the window is 381 to 500, exactly 120 candles. With last at -1 it
        // starts at 0 and the loops below do nothing.
        const long first = std::max(0L, last - kShownCandles + 1);
        json s{{"interval", hist.interval},
               {"candles", json::array()},
               {"lines", json::array()},
               {"warming", json::array()}};
        // Without series the loop starts past the end, so the array stays empty while the text,
        // gaps and warming list are still built.
        for (long i = withSeries ? first : last + 1; i <= last; ++i) {
            const auto& c = hist.candles[i];
            s["candles"].push_back({{"t", c.t - shift},
                                    {"o", hist.open[i]},
                                    {"h", hist.high[i]},
                                    {"l", hist.low[i]},
                                    {"c", hist.close[i]},
                                    {"v", hist.volume[i]}});
        }
        // Counts the candles missing from the last 120 full periods by opening time, not by
        // position, since a hole would otherwise be filled by an older candle. If 117 of the 120
        // open inside the span, gaps is 3.
        const std::int64_t spanStart = t / hist.ms * hist.ms - kShownCandles * hist.ms;
        long present = 0;
        for (long i = first; i <= last; ++i)
            if (hist.candles[i].t >= spanStart) ++present;
        s["gaps"] = std::max<long>(0, kShownCandles - present);
        text += "\n" + intervalLabel(hist.interval) + " :";
        if (last >= 0) {
            text += " dernière bougie fermée O " + frenchNumber(hist.open[last], ph.priceDecimals) +
                    ", H " + frenchNumber(hist.high[last], ph.priceDecimals) + ", B " +
                    frenchNumber(hist.low[last], ph.priceDecimals) + ", C " +
                    frenchNumber(hist.close[last], ph.priceDecimals) + ".";
        } else {
            text += " aucune bougie.";
        }
        for (const auto& line : hist.lines) {
            json values = json::array();
            // JSON has no NaN, so a value not yet computable is written as null and keeps its
            // place beside its candle.
            for (long i = withSeries ? first : last + 1; i <= last; ++i)
                values.push_back(std::isnan(line.values[i]) ? json(nullptr) : json(line.values[i]));
            s["lines"].push_back({{"key", line.key},
                                  {"label", line.label},
                                  {"overlay", line.overlay},
                                  {"group", line.group},
                                  {"values", values}});
            // Only the value at the last closed candle decides whether a line is reported as
            // warming.
            const double v = last >= 0 ? line.values[last] : kNaN;
            if (std::isnan(v)) {
                s["warming"].push_back(line.label);
                text += " " + line.label + " : pas encore calculable.";
            } else {
                text += " " + line.label + " : " + frenchNumber(v, 2) + ".";
            }
        }
        series.push_back(s);
    }
    out["series"] = series;
    out["text"] = text;
    return out;
}

std::string snapshotText(const market::MarketSpec& m, const json& content, const Histories& h,
                         std::int64_t at, std::int64_t shift) {
    return snapshot(m, content, h, at, shift, false)["text"].get<std::string>();
}

// Holds when all conditions hold, so an empty list gives true. A condition with a missing value
// makes the whole trigger false.
bool triggerHolds(const json& trigger, const Histories& h, std::int64_t t) {
    for (const auto& c : trigger["conditions"]) {
        const double factor = c["factor"].get<double>();
        // The factor applies to the right side only: with 1.5 and an average volume of 100, the
        // left side is compared with 150.
        const double l = operand(c["left"], h, t, 0), r = operand(c["right"], h, t, 0) * factor;
        if (std::isnan(l) || std::isnan(r)) return false;
        const auto cmp = c["comparison"].get<std::string>();
        bool ok;
        if (cmp == ">")
            ok = l > r;
        else if (cmp == ">=")
            ok = l >= r;
        else if (cmp == "<")
            ok = l < r;
        else if (cmp == "<=")
            ok = l <= r;
        else {
            // A crossing compares the previous candle with the current one, under the same factor.
            // Going from 99 to 101 against a steady 100 crosses above, and so does going from
            // exactly 100 to 101; staying above does not. Any comparison name not handled before
            // is treated as a crossing below.
            const double pl = operand(c["left"], h, t, 1),
                         pr = operand(c["right"], h, t, 1) * factor;
            if (std::isnan(pl) || std::isnan(pr)) return false;
            ok = cmp == "crosses_above" ? (pl <= pr && l > r) : (pl >= pr && l < r);
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace tavro::profiles
