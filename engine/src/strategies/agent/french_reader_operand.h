#pragma once
// The values a condition compares: numbers, candle fields and the indicators of the rules format,
// with their parameters or the usual ones (noted).
#include <optional>

#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

struct Operand {
    json value;
    std::size_t begin = 0;
    std::size_t end = 0;  // one past
    bool percent = false;
    std::string note;
};

// The value written from token `i` (little words before it skipped), up to `limit`.
std::optional<Operand> operandAt(const Toks& t, std::size_t i, std::size_t limit);

// "(20, 2)", "14", "de 50": the numbers right after `i`, skipping brackets and little words.
std::vector<json> numbersAfter(const Toks& t, std::size_t& i, std::size_t limit, std::size_t most);

bool article(string_view w);
bool gapWord(string_view w);  // "est", "reste"… between a value and its comparison
bool lowerSide(const json& operand);
bool priceOperand(const json& operand);

// Indicators named between `from` and `to`, each once.
void indicatorsBetween(const Toks& t, std::size_t from, std::size_t to, std::vector<json>& out);

}  // namespace tavro::agent::reader
