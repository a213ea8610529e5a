#include "market/candle_series.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "market/price_model.h"

namespace tavro::market {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMinutes = 60;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const auto q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A candle being built from parts (minutes or hours) in time order.
struct Fold {
  bool any = false;
  Candle c{};
  void add(std::int64_t open, std::int64_t high, std::int64_t low, std::int64_t close, std::int64_t volume) {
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
};

// Ended hours never change, so they are kept once computed: a day is then 24 lookups rather than
// 1440 minutes. Per market, chunks of 1024 hours are allocated when first touched.
class HourCache {
 public:
  struct Entry {
    bool known = false;
    bool present = false;
    Candle candle{};
  };

  // Fills `out` with the hours [from, to) of `m`, computing the missing ones from their minutes.
  void hours(const MarketSpec& m, std::int64_t from, std::int64_t to, std::vector<Entry>& out) {
    out.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, to - from)), Entry{});
    if (lookup(m, from, to, out)) return;
    // One computation per market at a time: concurrent readers of the same cold span wait for
    // it and then find it cached, instead of all computing it.
    std::unique_lock compute(computeLock(m));
    if (lookup(m, from, to, out)) return;
    std::vector<MinuteBar> bars;
    for (auto h = from; h < to;) {
      if (out[static_cast<std::size_t>(h - from)].known) {
        ++h;
        continue;
      }
      auto end = h;
      while (end < to && !out[static_cast<std::size_t>(end - from)].known) ++end;
      minuteBars(m, h * kHourMinutes, (end - h) * kHourMinutes, bars);
      for (auto k = h; k < end; ++k) {
        Fold f;
        for (std::size_t i = static_cast<std::size_t>((k - h) * kHourMinutes), n = i + kHourMinutes; i < n; ++i)
          if (bars[i].present) f.add(bars[i].open, bars[i].high, bars[i].low, bars[i].close, bars[i].volume);
        f.c.t = k * kHourMinutes * kMinuteMs;
        out[static_cast<std::size_t>(k - from)] = Entry{true, f.any, f.c};
      }
      std::lock_guard lock(mutex_);
      auto& chunks = markets_[&m];
      for (auto k = h; k < end; ++k) slot(chunks, k) = out[static_cast<std::size_t>(k - from)];
      h = end;
    }
  }

 private:
  static constexpr std::int64_t kChunk = 1024;
  using Chunk = std::array<Entry, kChunk>;
  using Chunks = std::unordered_map<std::int64_t, std::unique_ptr<Chunk>>;

  // Copies the cached hours into `out`; true when none is missing.
  bool lookup(const MarketSpec& m, std::int64_t from, std::int64_t to, std::vector<Entry>& out) {
    std::lock_guard lock(mutex_);
    const auto& chunks = markets_[&m];
    bool complete = true;
    for (auto h = from; h < to; ++h) {
      auto& e = out[static_cast<std::size_t>(h - from)];
      if (e.known) continue;
      if (const auto* cached = find(chunks, h)) e = *cached;
      else complete = false;
    }
    return complete;
  }

  std::mutex& computeLock(const MarketSpec& m) {
    std::lock_guard lock(mutex_);
    auto& slotLock = computeLocks_[&m];
    if (!slotLock) slotLock = std::make_unique<std::mutex>();
    return *slotLock;
  }

  static const Entry* find(const Chunks& chunks, std::int64_t h) {
    const auto it = chunks.find(floorDiv(h, kChunk));
    if (it == chunks.end()) return nullptr;
    const auto& e = (*it->second)[static_cast<std::size_t>(h - floorDiv(h, kChunk) * kChunk)];
    return e.known ? &e : nullptr;
  }
  static Entry& slot(Chunks& chunks, std::int64_t h) {
    auto& chunk = chunks[floorDiv(h, kChunk)];
    if (!chunk) chunk = std::make_unique<Chunk>();
    return (*chunk)[static_cast<std::size_t>(h - floorDiv(h, kChunk) * kChunk)];
  }

  std::mutex mutex_;
  std::unordered_map<const MarketSpec*, Chunks> markets_;
  std::unordered_map<const MarketSpec*, std::unique_ptr<std::mutex>> computeLocks_;
};

HourCache& hourCache() {
  static HourCache cache;
  return cache;
}

}  // namespace

std::vector<Candle> candles(const MarketSpec& m, const Interval& interval, std::int64_t endMs, int limit) {
  std::vector<Candle> out;
  if (limit <= 0) return out;
  const auto minutesPer = interval.ms / kMinuteMs;
  // Minutes that ended by endMs: [.., endMinute).
  auto endMinute = floorDiv(endMs, kMinuteMs);
  if (m.delistedMs) endMinute = std::min(endMinute, floorDiv(*m.delistedMs, kMinuteMs));
  if (endMinute <= 0) return out;
  const auto lastCandle = floorDiv(endMinute - 1, minutesPer);
  auto firstCandle = lastCandle - (limit - 1);
  firstCandle = std::max(firstCandle, floorDiv(floorDiv(m.listedMs, kMinuteMs), minutesPer));
  if (firstCandle > lastCandle) return out;
  out.reserve(static_cast<std::size_t>(lastCandle - firstCandle + 1));
  const auto firstMinute = firstCandle * minutesPer;

  if (minutesPer % kHourMinutes != 0) {
    std::vector<MinuteBar> bars;
    minuteBars(m, firstMinute, endMinute - firstMinute, bars);
    for (auto c = firstCandle; c <= lastCandle; ++c) {
      Fold f;
      const auto from = static_cast<std::size_t>((c - firstCandle) * minutesPer);
      const auto to = std::min(bars.size(), from + static_cast<std::size_t>(minutesPer));
      for (auto i = from; i < to; ++i)
        if (bars[i].present) f.add(bars[i].open, bars[i].high, bars[i].low, bars[i].close, bars[i].volume);
      f.c.t = c * interval.ms;
      if (f.any) out.push_back(f.c);
    }
    return out;
  }

  // Whole-hour intervals: from ended hours (cached) and the minutes of the hour in progress.
  const auto firstHour = firstMinute / kHourMinutes;
  const auto endedHours = floorDiv(endMinute, kHourMinutes);
  std::vector<HourCache::Entry> hours;
  hourCache().hours(m, firstHour, endedHours, hours);
  if (endMinute % kHourMinutes != 0) {
    std::vector<MinuteBar> bars;
    minuteBars(m, endedHours * kHourMinutes, endMinute - endedHours * kHourMinutes, bars);
    Fold f;
    for (const auto& b : bars)
      if (b.present) f.add(b.open, b.high, b.low, b.close, b.volume);
    hours.push_back({true, f.any, f.c});
  }
  const auto hoursPer = static_cast<std::size_t>(minutesPer / kHourMinutes);
  for (auto c = firstCandle; c <= lastCandle; ++c) {
    Fold f;
    const auto from = static_cast<std::size_t>(c - firstCandle) * hoursPer;
    const auto to = std::min(hours.size(), from + hoursPer);
    for (auto i = from; i < to; ++i)
      if (hours[i].present) {
        const auto& h = hours[i].candle;
        f.add(h.open, h.high, h.low, h.close, h.volume);
      }
    f.c.t = c * interval.ms;
    if (f.any) out.push_back(f.c);
  }
  return out;
}

}  // namespace tavro::market
