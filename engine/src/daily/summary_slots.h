#pragma once
#include <cstdint>
#include <string>

namespace tavro::daily {

// The summary is written at most three times a day, at 07:00, 13:00 and 19:00 Paris time.
struct SummarySlot {
    std::string slot;  // "2024-03-05T13"
    std::int64_t startMs = 0;
    std::int64_t nextMs = 0;
};

// The slot under way at `nowMs` (before 07:00, the previous evening's).
SummarySlot slotAt(std::int64_t nowMs);

}  // namespace tavro::daily
