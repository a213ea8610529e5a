#pragma once
// Reads one hour object of the archive: its blocks of events, each event a wallet and its fill.
// What does not have the expected form is counted, never guessed at.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavro::archive {

struct HourStats {
    int blocks = 0, events = 0, fills = 0, unknownLines = 0, unknownEvents = 0, unreadable = 0;
    std::set<std::string> lineKeys;
    std::optional<std::int64_t> firstBlockMs;
    void add(const HourStats& o);
    bool readable() const { return unknownLines == 0 && unknownEvents == 0 && unreadable == 0; }
    nlohmann::json json() const;
};

struct ReadFill {
    std::string wallet, coin, side, px, sz;
    std::int64_t timeMs = 0, tid = 0;
};

// Reads `bytes`, calling `onFill` for each readable fill.
HourStats readHour(std::string_view bytes, const std::function<void(const ReadFill&)>& onFill);

}  // namespace tavro::archive
