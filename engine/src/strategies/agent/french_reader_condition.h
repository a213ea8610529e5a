#pragma once
// Comparisons: "[left] {operator} right", with what one part of a sentence leaves to the next.
#include <optional>
#include <utility>

#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

struct Condition {
    json value;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string note;
};

// What the parts of one sentence read so far leave to the next: the value a bare threshold speaks
// of ("RSI sous 30, vente au-dessus de 70"), the two values of the last comparison of two ("vente
// quand elle croise en dessous"), and the indicators named outside any condition ("RSI 14 : achat
// sous 30").
struct Context {
    std::optional<json> threshold;
    std::optional<std::pair<json, json>> pair;
    std::vector<json> topics;
};

struct Comparisons {
    std::vector<Condition> read;
    std::vector<std::pair<std::size_t, std::size_t>>
        unread;  // comparisons without a known left side
};

// Every comparison between tokens `b` and `e`. Without a left side, the value is the price when
// the right side is a price, the sentence's value when only one can be meant, and unknown
// otherwise.
Comparisons conditionsIn(const Toks& t, std::size_t b, std::size_t e, Context& ctx);

// The comparison that holds exactly when `condition` does not (not for crossings).
json complement(const json& condition);

}  // namespace tavro::agent::reader
