/*
 * Plays an archive of hourly files whose fills are generated from the trader universe. The index
 * of a month is worked out from time alone, while the text of its files is costly to make, so the
 * last month made is kept in cached_. Listing and reading join the two under mutex_, which guards
 * that cache. The caller passes the time in, and nothing after its last full hour exists yet.
 */
#include "archive/archive_bucket.h"

#include <date/date.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "archive/archive_fills.h"

namespace tavro::archive {

namespace {

// The SplitMix64 step: neighbouring inputs give unrelated outputs, and the same input gives the
// same output. The arithmetic is unsigned, so overflow wraps.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The milliseconds make %T print three decimals, as in 2026-03-01T00:00:00.412; the time is UTC,
// with no zone mark.
std::string isoTime(std::int64_t ms) {
    const date::sys_time<std::chrono::milliseconds> t{std::chrono::milliseconds{ms}};
    return date::format("%FT%T", t);
}

std::string dayFolder(std::int64_t ms) {
    const date::sys_days d{date::floor<date::days>(date::sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{ms}})};
    return date::format("%Y%m%d", d);
}

// The archive's holes: about one hour in 400, and one whole day that was never uploaded.
bool hourMissing(std::int64_t hourStartMs) {
    // The outcome hangs on the hour alone, so a hole stays a hole in every call and index() and
    // content() agree on it.
    const std::int64_t hourIndex = hourStartMs / kHourMs;
    if (dayFolder(hourStartMs) == "20260214") return true;
    return mix(static_cast<std::uint64_t>(hourIndex) ^ 0xa4c1'e5ULL) % 400 == 0;
}

}  // namespace

// Bounds are in UTC, and on false neither output is touched. 2026-02 gives the first instant of
// February and 28 days.
bool monthBounds(const std::string& month, std::int64_t& startMs, int& days) {
    if (month.size() != 7 || month[4] != '-') return false;
    // With only digits left, the stoi calls below cannot throw.
    for (int i : {0, 1, 2, 3, 5, 6})
        if (month[static_cast<std::size_t>(i)] < '0' || month[static_cast<std::size_t>(i)] > '9') return false;
    const int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2));
    if (m < 1 || m > 12) return false;
    const date::year_month ym{date::year{y}, date::month{static_cast<unsigned>(m)}};
    const date::sys_days first{ym / 1};
    // Adding a month carries into the year: for 2026-12 next is 2027-01-01, which gives 31 days.
    const date::sys_days next{(ym + date::months{1}) / 1};
    startMs = std::chrono::duration_cast<std::chrono::milliseconds>(first.time_since_epoch()).count();
    days = static_cast<int>((next - first).count());
    return true;
}

std::string monthOf(std::int64_t ms) {
    // floor, unlike a plain cast, puts a time before 1970 in the day it belongs to.
    const date::sys_days d{date::floor<date::days>(date::sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{ms}})};
    return date::format("%Y-%m", d);
}

StandInBucket::StandInBucket(int universeSize) : universe_(universeSize) {}

std::string StandInBucket::firstDay() const {
    const date::sys_days d{date::days{traders::kUniverseOriginMs / traders::kDayMs}};
    return date::format("%F", d);
}

MonthIndex StandInBucket::index(const std::string& month, std::int64_t nowMs) const {
    MonthIndex m;
    m.month = month;
    std::int64_t start = 0;
    if (!monthBounds(month, start, m.daysInMonth)) return m;
    const std::int64_t end = start + m.daysInMonth * traders::kDayMs;
    // Only hours that are over count: at 14:25 until is 14:00, and the day's last file is that of
    // hour 13. For a month still ahead until lies before start, so the loop does not run.
    const std::int64_t until = std::min(end, nowMs - nowMs % kHourMs);
    std::vector<bool> dayThere(static_cast<std::size_t>(m.daysInMonth), false);
    for (std::int64_t t = start; t < until; t += kHourMs) {
        // Hours before the universe begins are neither counted nor reported missing.
        if (t < traders::kUniverseOriginMs) continue;
        // Hours are numbered from the start of the month: hour 49 falls on the third day (49 / 24
        // = 2) and its file is `1.jsonl` (49 % 24 = 1).
        const int hour = static_cast<int>((t - start) / kHourMs);
        ++m.hours;
        if (hourMissing(t)) {
            m.missing.push_back(hour);
            continue;
        }
        dayThere[static_cast<std::size_t>(hour / 24)] = true;
        // The size stays 0 until list() takes it from the generated text.
        m.files.push_back({std::string(kDataset) + "/hourly/" + dayFolder(t) + "/" + std::to_string(hour % 24) + ".jsonl",
                           hour, 0});
    }
    for (bool b : dayThere) m.days += b ? 1 : 0;
    // A day counts with a single file, so a month with missing hours can still be complete.
    // 2026-02 cannot, as its lost day leaves at most 27 of 28.
    m.complete = until == end && m.days == m.daysInMonth;
    // A stray upload the layout does not explain, as the real archive has now and then.
    if (month == "2026-03" && until == end) m.unplaced.push_back(std::string(kDataset) + "/hourly/20260317/17.jsonl.tmp");
    return m;
}

// Works without the lock because index() does not touch cached_. The file lists are dropped and
// the counts kept.
std::vector<MonthIndex> StandInBucket::catalogue(std::int64_t nowMs) const {
    std::vector<MonthIndex> out;
    const std::string last = monthOf(nowMs);
    // Text comparison follows time here because the form YYYY-MM has a fixed width.
    for (std::string m = monthOf(traders::kUniverseOriginMs); m <= last;) {
        auto i = index(m, nowMs);
        i.files.clear();
        out.push_back(std::move(i));
        std::int64_t s = 0;
        int d = 0;
        monthBounds(m, s, d);
        // The start plus the length of the month is the first instant of the next one.
        m = monthOf(s + d * traders::kDayMs);
    }
    return out;
}

// The caller must hold mutex_, and the reference is good only until the cache is replaced or
// released.
const StandInBucket::Content& StandInBucket::content(const std::string& month, std::int64_t nowMs) {
    std::int64_t start = 0;
    int days = 0;
    // A malformed month leaves both at 0; its index has no files, so the content ends up with no
    // objects.
    monthBounds(month, start, days);
    const std::int64_t until = std::min(start + days * traders::kDayMs, nowMs - nowMs % kHourMs);
    // until is part of the key, so the current month is generated again once another hour is over.
    if (cached_ && cached_->month == month && cached_->untilMs == until) return *cached_;
    auto c = std::make_unique<Content>();
    c->month = month;
    c->untilMs = until;
    // Every wallet's fills of the month, by hour then by minute: one block per minute that has any.
    std::map<std::int64_t, std::vector<Fill>> byMinute;
    for (int i = 0; i < universe_.size(); ++i) {
        const auto& w = universe_.style(i);
        for (auto& f : walletFills(universe_, w, start, until)) byMinute[f.timeMs].push_back(std::move(f));
    }
    const auto idx = index(month, nowMs);
    std::map<int, std::string> hourKey;
    for (const auto& o : idx.files) hourKey[o.hour] = o.key;
    // An hour without fills still gets an empty object; otherwise at() in list() would throw for
    // its key.
    for (const auto& o : idx.files) c->objects[o.key];
    // The numbering starts from the month, so it comes out the same each time: 2026-03 starts at
    // 1772323200 s, which gives 323200 * 10 = 3232000 and 3232001 for the first line. Minutes in a
    // hole are skipped before the count goes up, so they leave no gap in it.
    std::int64_t block = (start / 1000) % 1'000'000 * 10;
    for (const auto& [minute, fills] : byMinute) {
        const int hour = static_cast<int>((minute - start) / kHourMs);
        const auto k = hourKey.find(hour);
        if (k == hourKey.end()) continue;  // a hole in the archive
        nlohmann::json events = nlohmann::json::array();
        for (const auto& f : fills) {
            const auto& w = universe_.style(f.wallet);
            // Each event is an array of two, the wallet's address and then the fill.
            events.push_back({w.address,
                              {{"coin", f.coin},
                               {"px", priceText(f.price)},
                               {"sz", priceText(f.size)},
                               {"side", f.buy ? "B" : "A"},
                               {"time", f.timeMs},
                               {"dir", std::string(f.opening ? "Open " : "Close ") + (f.isLong ? "Long" : "Short")},
                               {"tid", f.tid}}});
        }
        const nlohmann::json line = {{"local_time", isoTime(minute + 412)},
                                     {"block_time", isoTime(minute)},
                                     {"block_number", ++block},
                                     {"events", events}};
        auto& bytes = c->objects[k->second];
        bytes += line.dump();
        bytes += '\n';
    }
    if (month == "2026-03") {
        // The stray key is listed in the index, so it needs an object behind it to be readable.
        for (const auto& u : idx.unplaced) c->objects[u] = "partial upload\n";
    }
    // The old month is replaced only once the new one is whole, so an exception on the way leaves
    // the cache as it was.
    cached_ = std::move(c);
    return *cached_;
}

// Sizes are known only by generating the month, so the first call for it does the full work. Index
// and content use the same nowMs, so each key is found.
MonthIndex StandInBucket::list(const std::string& month, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto idx = index(month, nowMs);
    const auto& c = content(month, nowMs);
    for (auto& o : idx.files) o.size = static_cast<std::int64_t>(c.objects.at(o.key).size());
    return idx;
}

// Returns a copy, which stays valid after the lock is gone. An unknown key gives an empty string,
// as does an hour without fills.
std::string StandInBucket::object(const std::string& month, const std::string& key, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    const auto& c = content(month, nowMs);
    const auto f = c.objects.find(key);
    return f == c.objects.end() ? std::string{} : f->second;
}

// Frees the month's text; the next list() or object() builds it again.
void StandInBucket::release() {
    std::lock_guard lock(mutex_);
    cached_.reset();
}

}  // namespace tavro::archive
