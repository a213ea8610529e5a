/*
 * Turns the text of one hour, one JSON object per line, into fills handed to a callback and a
 * tally of what was and was not understood. A line must give an events array and a block time
 * before its events are looked at, and an event must pair a wallet with an object holding the
 * fill. What fails at either level is counted and skipped, so reading goes on to the end of the
 * bytes.
 */
#include "archive/hour_reader.h"

#include <date/date.h>

#include <cstdio>

namespace tavro::archive {

namespace {

const std::set<std::string> kLineKeys = {"local_time", "block_time", "block_number", "events"};

// Gives milliseconds since 1970 from the leading date and time; what follows the seconds, such as
// a fraction or a zone, is ignored. 1970-01-02T01:00:00 is day 1, so (1 * 24 + 1) * 60 = 1500
// minutes, or 90,000,000 ms.
std::optional<std::int64_t> isoMs(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) != 6) return std::nullopt;
    const date::year_month_day ymd{date::year{y}, date::month{static_cast<unsigned>(mo)}, date::day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    const auto days = date::sys_days{ymd}.time_since_epoch().count();
    return ((static_cast<std::int64_t>(days) * 24 + h) * 60 + mi) * 60'000LL + sec * 1000LL;
}

}  // namespace

// firstBlockMs is left as it was, so after a sum it speaks only for the object added to.
void HourStats::add(const HourStats& o) {
    blocks += o.blocks;
    events += o.events;
    fills += o.fills;
    unknownLines += o.unknownLines;
    unknownEvents += o.unknownEvents;
    unreadable += o.unreadable;
    lineKeys.insert(o.lineKeys.begin(), o.lineKeys.end());
}

nlohmann::json HourStats::json() const {
    return {{"blocks", blocks},         {"events", events},
            {"fills", fills},           {"unknownLines", unknownLines},
            {"unknownEvents", unknownEvents}, {"unreadable", unreadable},
            {"lineKeys", nlohmann::json(std::vector<std::string>(lineKeys.begin(), lineKeys.end()))}};
}

HourStats readHour(std::string_view bytes, const std::function<void(const ReadFill&)>& onFill) {
    HourStats s;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        auto end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        const auto line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        // With exceptions off, broken text gives a discarded value, which is not an object and so
        // is counted just below.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("events") || !j["events"].is_array() || !j.contains("block_time") ||
            !j["block_time"].is_string()) {
            ++s.unknownLines;
            continue;
        }
        for (const auto& [k, v] : j.items()) s.lineKeys.insert(k);
        bool unknownKey = false;
        for (const auto& [k, v] : j.items()) unknownKey = unknownKey || !kLineKeys.contains(k);
        // An extra key marks the line as unknown, yet its events are still read: an hour can yield
        // fills and still fail readable().
        if (unknownKey) ++s.unknownLines;
        const auto at = isoMs(j["block_time"].get<std::string>());
        if (!at) {
            ++s.unknownLines;
            continue;
        }
        ++s.blocks;
        // Keeps the earliest time, so the lines need not be in order.
        if (!s.firstBlockMs || *at < *s.firstBlockMs) s.firstBlockMs = at;
        for (const auto& e : j["events"]) {
            ++s.events;
            if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_object()) {
                ++s.unknownEvents;
                continue;
            }
            const auto& f = e[1];
            const auto text = [&](const char* k) { return f.contains(k) && f[k].is_string(); };
            const auto whole = [&](const char* k) { return f.contains(k) && f[k].is_number_integer(); };
            // Price and size must be JSON strings and are passed on as text, so no digit is lost
            // through a float.
            if (!text("coin") || !text("px") || !text("sz") || !text("side") || !whole("time") || !whole("tid")) {
                ++s.unreadable;
                continue;
            }
            ++s.fills;
            onFill({e[0].get<std::string>(), f["coin"].get<std::string>(), f["side"].get<std::string>(),
                    f["px"].get<std::string>(), f["sz"].get<std::string>(), f["time"].get<std::int64_t>(),
                    f["tid"].get<std::int64_t>()});
        }
    }
    return s;
}

}  // namespace tavro::archive
