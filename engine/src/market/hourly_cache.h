#pragma once
// Values of a market's hours that never change once computed (ended hours' candles, funding
// rates), kept per market in chunks of 1024 hours allocated when first touched: a long history
// read again is then one lookup per hour.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "market/market_spec.h"

namespace tavro::market {

template <typename T>
class HourlyCache {
  public:
    // Fills `out` with the values of hours [from, to) (hour indexes since the epoch), computing
    // each run of missing hours with `compute(first, end, T* values)`. One computation per market
    // at a time: concurrent readers of the same cold span wait for it, then find it kept.
    template <typename Compute>
    void get(const MarketSpec& m, std::int64_t from, std::int64_t to, std::vector<T>& out,
             Compute&& compute) {
        const auto n = static_cast<std::size_t>(std::max<std::int64_t>(0, to - from));
        out.assign(n, T{});
        std::vector<bool> known(n, false);
        if (lookup(m, from, to, out, known)) return;
        std::unique_lock computing(computeLock(m));
        if (lookup(m, from, to, out, known)) return;
        for (auto h = from; h < to;) {
            if (known[static_cast<std::size_t>(h - from)]) {
                ++h;
                continue;
            }
            auto end = h;
            while (end < to && !known[static_cast<std::size_t>(end - from)]) ++end;
            compute(h, end, out.data() + (h - from));
            std::unique_lock lock(mutex_);
            auto& chunks = markets_[&m];
            for (auto k = h; k < end; ++k)
                slot(chunks, k) = {true, out[static_cast<std::size_t>(k - from)]};
            h = end;
        }
    }

  private:
    static constexpr std::int64_t kChunk = 1024;
    struct Slot {
        bool known = false;
        T value{};
    };
    using Chunk = std::array<Slot, kChunk>;
    using Chunks = std::unordered_map<std::int64_t, std::unique_ptr<Chunk>>;

    static std::int64_t chunkOf(std::int64_t h) {
        return h >= 0 ? h / kChunk : -((-h + kChunk - 1) / kChunk);
    }

    // Copies the kept hours into `out`; true when none is missing.
    bool lookup(const MarketSpec& m, std::int64_t from, std::int64_t to, std::vector<T>& out,
                std::vector<bool>& known) {
        std::shared_lock lock(mutex_);  // readers of kept hours never wait on each other
        const auto market = markets_.find(&m);
        if (market == markets_.end()) return false;
        const auto& chunks = market->second;
        bool complete = true;
        const Chunk* chunk = nullptr;
        std::int64_t chunkIndex = 0;
        for (auto h = from; h < to; ++h) {
            const auto i = static_cast<std::size_t>(h - from);
            if (known[i]) continue;
            if (!chunk || chunkOf(h) != chunkIndex) {
                chunkIndex = chunkOf(h);
                const auto it = chunks.find(chunkIndex);
                chunk = it == chunks.end() ? nullptr : it->second.get();
            }
            const Slot* s =
                chunk ? &(*chunk)[static_cast<std::size_t>(h - chunkIndex * kChunk)] : nullptr;
            if (s && s->known) {
                out[i] = s->value;
                known[i] = true;
            } else {
                complete = false;
            }
        }
        return complete;
    }

    std::mutex& computeLock(const MarketSpec& m) {
        std::unique_lock lock(mutex_);
        auto& slotLock = computeLocks_[&m];
        if (!slotLock) slotLock = std::make_unique<std::mutex>();
        return *slotLock;
    }

    static Slot& slot(Chunks& chunks, std::int64_t h) {
        auto& chunk = chunks[chunkOf(h)];
        if (!chunk) chunk = std::make_unique<Chunk>();
        return (*chunk)[static_cast<std::size_t>(h - chunkOf(h) * kChunk)];
    }

    std::shared_mutex mutex_;
    std::unordered_map<const MarketSpec*, Chunks> markets_;
    std::unordered_map<const MarketSpec*, std::unique_ptr<std::mutex>> computeLocks_;
};

}  // namespace tavro::market
