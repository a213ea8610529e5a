/*
 * Builds candles by folding minute bars. Both public functions turn times into a half-open range
 * of candle indexes, clipped by listing, delisting and the last ended minute, and hand it to one
 * generator. Intervals that aren't whole hours are folded straight from minutes in two passes;
 * whole-hour ones go through a process-wide cache of ended hours. Either way the sink learns the
 * count before the first candle is put, and candles without a minute are skipped.
 */
#include "market/candle_series.h"

#include <algorithm>

#include "market/hourly_cache.h"
#include "market/parallel_chunks.h"
#include "market/price_model.h"

namespace tavro::market {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMinutes = 60;
// A chunk of work: about three weeks of minutes, so that a five-year span keeps every core busy
// and a request of a few thousand minutes stays on its own thread.
constexpr std::int64_t kChunkMinutes = 1 << 15;

// Rounds towards minus infinity where C++ division truncates: -1 / 60 gives 0, this gives -1.
// Times before the epoch thus fall in the slot that contains them.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const auto q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A candle being built from parts (minutes or hours) in time order.
struct Fold {
    bool any = false;
    Candle c{};
    void add(std::int64_t open, std::int64_t high, std::int64_t low, std::int64_t close,
             std::int64_t volume) {
        // The first part sets high and low too; otherwise the initial zero would win the min below
        // for positive prices.
        if (!any) {
            c.open = open;
            c.high = high;
            c.low = low;
            any = true;
        }
        c.high = std::max(c.high, high);
        c.low = std::min(c.low, low);
        c.close = close;
        c.volume += volume;
    }
    void add(const MinuteBar& b) {
        if (b.present) add(b.open, b.high, b.low, b.close, b.volume);
    }
};

struct Hour {
    bool present = false;
    Candle candle{};
};

// The candles [first, end) of `minutesPer` minutes, made of the minutes before `endMinute`.
struct Span {
    // Indexes count from the epoch: candle c opens at c * intervalMs. endMinute may fall inside
    // the last candle, which then holds fewer minutes.
    std::int64_t first, end;
    std::int64_t minutesPer, intervalMs;
    std::int64_t endMinute;
};

// Ended hours never change, so they are kept once computed: a day is then 24 lookups rather than
// 1440 minutes.
HourlyCache<Hour>& hourCache() {
    // Entries are keyed by the address of the MarketSpec, so kept hours are found again just
    // through the same object.
    static HourlyCache<Hour> cache;
    return cache;
}

// The hours [from, to) of `m`, computing the missing ones from their minutes, in parallel chunks.
void endedHours(const MarketSpec& m, std::int64_t from, std::int64_t to, std::vector<Hour>& out,
                const SpanProgress& progress) {
    constexpr std::int64_t perChunk = kChunkMinutes / kHourMinutes;
    hourCache().get(m, from, to, out, [&](std::int64_t first, std::int64_t end, Hour* hours) {
        const auto chunks = (end - first + perChunk - 1) / perChunk;
        inParallel(
            chunks,
            [&](std::int64_t chunk) {
                // Chunks cover separate hours and write separate elements of `hours`, so they need
                // no lock between them.
                const auto a = first + chunk * perChunk, b = std::min(end, a + perChunk);
                MinuteStream minutes(m, a * kHourMinutes);
                for (auto h = a; h < b; ++h) {
                    Fold f;
                    for (int i = 0; i < kHourMinutes; ++i) f.add(minutes.next());
                    f.c.t = h * kHourMinutes * kMinuteMs;
                    // An hour with no minute is stored too, with `present` false, so the cache
                    // doesn't compute it again.
                    hours[h - first] = {f.any, f.c};
                }
            },
            [&](std::int64_t finished) {
                if (progress) progress(double(finished) / double(chunks));
            });
    });
}

// Candles shorter than an hour, from their minutes: one pass counts the candles of each chunk
// (presence needs no price), so that every chunk then writes its candles straight into place.
void minuteCandles(const MarketSpec& m, const Span& s, CandleSink& sink,
                   const SpanProgress& progress) {
    const auto perChunk = std::max<std::int64_t>(1, kChunkMinutes / s.minutesPer);
    const auto chunks = (s.end - s.first + perChunk - 1) / perChunk;
    auto minutesOf = [&](std::int64_t c) {
        // The last candle is cut at endMinute: 5-minute candle 2 covers minutes [10, 15), or [10,
        // 13) when endMinute is 13.
        return std::pair{c * s.minutesPer, std::min(c * s.minutesPer + s.minutesPer, s.endMinute)};
    };
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(chunks) + 1, 0);
    inParallel(chunks, [&](std::int64_t chunk) {
        MinutePresence presence(m);
        std::int64_t count = 0;
        const auto a = s.first + chunk * perChunk, b = std::min(s.end, a + perChunk);
        for (auto c = a; c < b; ++c) {
            const auto [from, to] = minutesOf(c);
            for (auto minute = from; minute < to; ++minute)
                if (presence.at(minute)) {
                    ++count;
                    // One present minute is enough for the candle to exist.
                    break;
                }
        }
        offsets[static_cast<std::size_t>(chunk) + 1] = count;
    });
    // Counts were stored one place up, so the running sum turns them into starting places: counts
    // 3, 0, 2 become 0, 3, 3, 5, the last being the total.
    for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
    sink.size(static_cast<std::size_t>(offsets.back()));
    inParallel(
        chunks,
        [&](std::int64_t chunk) {
            auto place = static_cast<std::size_t>(offsets[static_cast<std::size_t>(chunk)]);
            const auto a = s.first + chunk * perChunk, b = std::min(s.end, a + perChunk);
            // The stream starts at the chunk's first minute and is read in order, one next() per
            // minute, absent ones included. It must agree with MinutePresence on which minutes
            // exist, or a chunk would write into the next one's places.
            MinuteStream minutes(m, a * s.minutesPer);
            for (auto c = a; c < b; ++c) {
                const auto [from, to] = minutesOf(c);
                Fold f;
                for (auto minute = from; minute < to; ++minute) f.add(minutes.next());
                f.c.t = c * s.intervalMs;
                if (f.any) sink.put(place++, f.c);
            }
        },
        [&](std::int64_t finished) {
            if (progress) progress(double(finished) / double(chunks));
        });
}

// Whole-hour intervals: from ended hours (kept) and the minutes of the hour in progress.
void hourCandles(const MarketSpec& m, const Span& s, CandleSink& sink,
                 const SpanProgress& progress) {
    const auto firstHour = s.first * s.minutesPer / kHourMinutes;
    const auto ended = floorDiv(s.endMinute, kHourMinutes);
    std::vector<Hour> hours;
    endedHours(m, firstHour, ended, hours, progress);
    // Minutes past the last full hour are folded afresh and appended to the local list alone,
    // since the cache would keep a partial hour for good. With endMinute 130, hours before 2 come
    // from the cache and minutes 120 to 129 are folded here.
    if (s.endMinute % kHourMinutes != 0) {
        MinuteStream minutes(m, ended * kHourMinutes);
        Fold f;
        for (auto minute = ended * kHourMinutes; minute < s.endMinute; ++minute)
            f.add(minutes.next());
        hours.push_back({f.any, f.c});
    }
    const auto hoursPer = static_cast<std::size_t>(s.minutesPer / kHourMinutes);
    auto fold = [&](std::int64_t c) {
        Fold f;
        // Places in `hours` are relative to the first candle: with 4-hour candles, the third one
        // reads places 8 to 11, or fewer where the list ends.
        const auto from = static_cast<std::size_t>(c - s.first) * hoursPer;
        const auto to = std::min(hours.size(), from + hoursPer);
        for (auto i = from; i < to; ++i)
            if (hours[i].present) {
                const auto& h = hours[i].candle;
                f.add(h.open, h.high, h.low, h.close, h.volume);
            }
        f.c.t = c * s.intervalMs;
        return f;
    };
    std::size_t count = 0;
    for (auto c = s.first; c < s.end; ++c) {
        const auto from = static_cast<std::size_t>(c - s.first) * hoursPer;
        const auto to = std::min(hours.size(), from + hoursPer);
        // Uses the same presence test as `fold`, so the puts below fill exactly the places
        // announced to the sink.
        count += std::any_of(hours.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                             hours.begin() + static_cast<std::ptrdiff_t>(to),
                             [](const Hour& h) { return h.present; });
    }
    sink.size(count);
    std::size_t place = 0;
    for (auto c = s.first; c < s.end; ++c)
        if (const auto f = fold(c); f.any) sink.put(place++, f.c);
}

void generate(const MarketSpec& m, const Span& s, CandleSink& sink, const SpanProgress& progress) {
    if (s.first >= s.end) {
        sink.size(0);
        return;
    }
    if (s.minutesPer % kHourMinutes != 0)
        minuteCandles(m, s, sink, progress);
    else
        hourCandles(m, s, sink, progress);
}

// Minutes that ended by `endMs` and before any delisting: [.., end).
std::int64_t endMinuteOf(const MarketSpec& m, std::int64_t endMs) {
    // A minute still running doesn't count: endMs 125000 gives 2, so minutes 0 and 1 are used.
    auto endMinute = floorDiv(endMs, kMinuteMs);
    if (m.delistedMs) endMinute = std::min(endMinute, floorDiv(*m.delistedMs, kMinuteMs));
    return endMinute;
}

std::int64_t firstListedCandle(const MarketSpec& m, std::int64_t minutesPer) {
    // This candle may open before the listing: listed at minute 130, the first hourly candle is 2,
    // opening at minute 120.
    return floorDiv(floorDiv(m.listedMs, kMinuteMs), minutesPer);
}

class VectorSink final : public CandleSink {
  public:
    explicit VectorSink(std::vector<Candle>& out) : out_(out) {}
    // Sizing up front means parallel puts write to existing elements and never reallocate.
    void size(std::size_t count) override { out_.resize(count); }
    void put(std::size_t index, const Candle& c) override { out_[index] = c; }

  private:
    std::vector<Candle>& out_;
};

}  // namespace

std::vector<Candle> candles(const MarketSpec& m, const Interval& interval, std::int64_t endMs,
                            int limit) {
    std::vector<Candle> out;
    if (limit <= 0) return out;
    const auto minutesPer = interval.ms / kMinuteMs;
    const auto endMinute = endMinuteOf(m, endMs);
    if (endMinute <= 0) return out;
    // endMinute is exclusive, hence the - 1: for hourly candles, 120 gives candle 1 as the last,
    // and 121 gives candle 2, holding one minute.
    const auto lastCandle = floorDiv(endMinute - 1, minutesPer);
    const auto firstCandle = std::max(lastCandle - (limit - 1), firstListedCandle(m, minutesPer));
    if (firstCandle > lastCandle) return out;
    VectorSink sink(out);
    generate(m, {firstCandle, lastCandle + 1, minutesPer, interval.ms, endMinute}, sink, {});
    return out;
}

void candleSpan(const MarketSpec& m, const Interval& interval, std::int64_t fromMs,
                std::int64_t toMs, CandleSink& sink, const SpanProgress& progress) {
    const auto minutesPer = interval.ms / kMinuteMs;
    const auto endMinute = endMinuteOf(m, toMs);
    // Candles opening in [fromMs, toMs) that hold at least one minute before endMinute.
    const auto first = std::max(-floorDiv(-fromMs, interval.ms), firstListedCandle(m, minutesPer));
    // The double negation rounds up: toMs 90000 with one-minute candles gives 2, so candle 1,
    // opening at 60000, is still included. If no minute after the epoch has ended, `first` leaves
    // the range empty.
    const auto end = std::min(-floorDiv(-toMs, interval.ms),
                              endMinute <= 0 ? first : floorDiv(endMinute - 1, minutesPer) + 1);
    // A listing after toMs puts `first` past `end`; the max turns that into an empty range, for
    // which the sink still gets a size of 0.
    generate(m, {first, std::max(first, end), minutesPer, interval.ms, endMinute}, sink, progress);
}

}  // namespace tavro::market
