#pragma once
// The direction a message trades: the words that say it, and the conditions of each side.
#include <optional>

#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

bool sideWord(string_view w);

struct Side {
    std::string side;
    std::size_t first = 0, last = 0;
};

// The direction a part names, and the words that say it.
std::optional<Side> sideOf(const Toks& t);

// What one piece of a sentence gave, for the direction read over the whole message.
struct PieceRead {
    std::size_t sentence = 0;
    bool general = false;
    bool negated = false;
    int sides = 0;                        // 1 buy, 2 sell, as said (not negated)
    std::vector<std::size_t> conditions;  // indices of its condition findings
    std::size_t sideBegin = 0, sideEnd = 0;
};

int sidesOf(const Side& s);

// Notes the message's direction at `at` among the findings, and ties each condition to its side.
void readDirection(std::vector<Finding>& out, const std::vector<PieceRead>& pieces,
                   string_view text, std::size_t at);

}  // namespace tavro::agent::reader
